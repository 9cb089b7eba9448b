#include "host/conversion/clause_converter.h"

#include <algorithm>
#include <utility>

#include "host/text/kana.h"
#include "host/text/utf8.h"

namespace rozu::host {
namespace {

constexpr int kNbest = 10;
// Commits kept for the document's context; only the last few words are ever read.
constexpr size_t kKeptCommits = 16;

// A reading ends a sentence where it ends with a sentence-final mark (as typed: . ! ?).
bool ends_with_sentence_mark(const std::string& reading) {
  for (const char* mark : {"。", "．", "！", "？"}) {
    const std::string_view m(mark);
    if (reading.size() >= m.size() && reading.compare(reading.size() - m.size(), m.size(), m) == 0)
      return true;
  }
  return false;
}

// Splits `reading` at the character offsets `ends` (rising); the rest after the last is a piece
// of its own when not empty.
std::vector<std::string> split_reading(const std::string& reading,
                                       const std::vector<size_t>& ends) {
  std::vector<std::string> pieces;
  std::u32string text = utf8_to_u32(reading);
  size_t from = 0;
  for (size_t end : ends) {
    end = std::min(end, text.size());
    if (end <= from) continue;
    pieces.push_back(u32_to_utf8(text.substr(from, end - from)));
    from = end;
  }
  if (from < text.size()) pieces.push_back(u32_to_utf8(text.substr(from)));
  return pieces;
}

}  // namespace

void ClauseConverter::set_document_reading(DocumentReading reading) {
  document_reading_ = reading;
  commits_.clear();
}

DocumentContext ClauseConverter::context_for(const std::string& reading,
                                             const decoder::Path& before) const {
  DocumentContext context;
  if (document_reading_ == DocumentReading::kSentences) return context;
  context.ends_sentence = ends_with_sentence_mark(reading);
  if (document_reading_ == DocumentReading::kSentenceEnds) return context;
  // Where the history ends. It begins empty with the run (one converter serves one run) and
  // runs on across lines and paragraphs: the input method cannot see an empty line, for which
  // the program types nothing. A sentence-final mark ends a sentence, so the words before the
  // next one are the sentence start's. Taken here: the last two words since the sentence start,
  // those of `before`, then the commits', latest first.
  std::vector<decoder::Segment> latest;
  // Takes words from the end of `words`; false once the sentence start is reached.
  auto take = [&latest](const decoder::Path& words) {
    for (auto it = words.rbegin(); it != words.rend(); ++it) {
      if (latest.size() == 2 || ends_with_sentence_mark(it->input)) return false;
      latest.push_back(*it);
    }
    return latest.size() < 2;
  };
  if (take(before)) {
    for (auto c = commits_.rbegin(); c != commits_.rend() && !c->ends_sentence; ++c) {
      if (!take(c->words)) break;
    }
  }
  context.words.assign(latest.rbegin(), latest.rend());
  if (keeps_text_) {
    for (const Commit& c : commits_) context.text_before += decoder::output_of(c.words);
    context.text_before += decoder::output_of(before);
    context.text_before = std::string(utf8_tail(context.text_before, kTextBefore));
  }
  return context;
}

void ClauseConverter::remember_joined(const std::string& reading, decoder::Path words) {
  std::string output = decoder::output_of(words);
  for (const Joined& j : joined_) {
    if (j.reading == reading && j.output == output) return;
  }
  joined_.push_back({reading, std::move(output), std::move(words)});
}

std::vector<Clause> ClauseConverter::convert(const std::string& reading,
                                             const std::vector<size_t>& fixed_ends,
                                             Segmentation segmentation) {
  joined_.clear();
  std::vector<Clause> clauses;
  bool ends_sentence = true;  // of the last reading decoded
  if (segmentation == Segmentation::kSingleClause) {
    // Each fixed clause and the rest after them is one clause: the best path over its reading,
    // joined, after the words of the clauses before it.
    decoder::Path before;
    for (const std::string& piece : split_reading(reading, fixed_ends)) {
      const DocumentContext context = context_for(piece, before);
      ends_sentence = context.ends_sentence;
      std::vector<decoder::Path> paths = decode(piece, 1, {}, context);
      Clause clause;
      clause.reading = piece;
      if (!paths.empty() && !paths.front().empty()) {
        add_candidate(clause.candidates, decoder::output_of(paths.front()));
        before.insert(before.end(), paths.front().begin(), paths.front().end());
        if (paths.front().size() > 1) remember_joined(piece, std::move(paths.front()));
      }
      if (clause.candidates.empty()) add_kana_forms(piece, clause.candidates);
      clauses.push_back(std::move(clause));
    }
  } else {
    std::vector<int> constraint(fixed_ends.begin(), fixed_ends.end());
    const DocumentContext context = context_for(reading, {});
    ends_sentence = context.ends_sentence;
    std::vector<decoder::Path> paths = decode(reading, 1, constraint, context);
    if (!paths.empty()) {
      for (const decoder::Segment& segment : paths.front()) {
        Clause clause;
        clause.reading = segment.input;
        add_candidate(clause.candidates, segment.output);
        if (clause.candidates.empty()) clause.candidates.push_back(clause.reading);
        clauses.push_back(std::move(clause));
      }
    }
  }
  if (clauses.empty() && !reading.empty()) {
    Clause clause;
    clause.reading = reading;
    add_kana_forms(reading, clause.candidates);
    clauses.push_back(std::move(clause));
  }
  // A short reading alone that ends a sentence may come out in katakana (the sentence end
  // favours it); a dictionary word ranks before it.
  if (clauses.size() == 1 && ends_sentence) {
    Clause& only = clauses.front();
    if (only.candidates.front() == u32_to_utf8(to_katakana(utf8_to_u32(only.reading)))) {
      std::vector<std::string> words = dictionary_words(only.reading);
      auto word =
          std::find_if(words.begin(), words.end(), [](const std::string& w) { return !w.empty(); });
      if (word != words.end()) {
        std::string first = *word;
        std::erase(only.candidates, first);
        only.candidates.insert(only.candidates.begin(), first);
      }
    }
  }
  return clauses;
}

void ClauseConverter::complete(std::vector<Clause>& clauses, size_t index,
                               Segmentation segmentation) {
  Clause& clause = clauses[index];
  if (segmentation == Segmentation::kSingleClause) {
    // The clause's own n-best paths, joined, after the first candidates of the clauses before.
    decoder::Path before;
    for (size_t i = 0; i < index; ++i) {
      const std::string& first = clauses[i].candidates.front();
      auto j = std::find_if(joined_.begin(), joined_.end(), [&](const Joined& x) {
        return x.reading == clauses[i].reading && x.output == first;
      });
      if (j != joined_.end()) {
        before.insert(before.end(), j->words.begin(), j->words.end());
      } else {
        before.push_back({clauses[i].reading, first});
      }
    }
    for (decoder::Path& path :
         decode(clause.reading, kNbest, {}, context_for(clause.reading, before))) {
      if (path.empty()) continue;
      add_candidate(clause.candidates, decoder::output_of(path));
      if (path.size() > 1) remember_joined(clause.reading, std::move(path));
    }
  } else {
    std::string reading;
    std::vector<int> constraint;
    size_t start = 0;
    size_t end = 0;
    for (size_t i = 0; i < clauses.size(); ++i) {
      reading += clauses[i].reading;
      size_t length = utf8_length(clauses[i].reading);
      if (i < index) start += length;
      if (i <= index) {
        end += length;
        constraint.push_back(static_cast<int>(end));
      }
    }
    for (const decoder::Path& path :
         decode(reading, kNbest, constraint, context_for(reading, {}))) {
      size_t at = 0;
      for (const decoder::Segment& segment : path) {
        if (at > start) break;
        size_t length = utf8_length(segment.input);
        if (at == start && at + length == end) add_candidate(clause.candidates, segment.output);
        at += length;
      }
    }
  }
  for (const std::string& word : dictionary_words(clause.reading))
    add_candidate(clause.candidates, word);
  add_kana_forms(clause.reading, clause.candidates);
  clause.complete = true;
}

void ClauseConverter::commit(const std::vector<Clause>& clauses,
                             const std::vector<size_t>& chosen) {
  if (document_reading_ != DocumentReading::kDocument || clauses.empty()) return;
  Commit commit;
  commit.words = committed_words(clauses, chosen);
  commit.ends_sentence = ends_with_sentence_mark(clauses.back().reading);
  committed(commit.words);
  commits_.push_back(std::move(commit));
  if (commits_.size() > kKeptCommits) commits_.erase(commits_.begin());
}

decoder::Path ClauseConverter::committed_words(const std::vector<Clause>& clauses,
                                               const std::vector<size_t>& chosen) const {
  // A candidate as one word is scored by the engine as its unknown word when the model lacks it.
  decoder::Path words;
  for (size_t i = 0; i < clauses.size(); ++i) {
    const Clause& clause = clauses[i];
    const std::string& text = clause.candidates[i < chosen.size() ? chosen[i] : 0];
    auto j = std::find_if(joined_.begin(), joined_.end(), [&](const Joined& x) {
      return x.reading == clause.reading && x.output == text;
    });
    if (j != joined_.end()) {
      words.insert(words.end(), j->words.begin(), j->words.end());
    } else {
      words.push_back({clause.reading, text});
    }
  }
  return words;
}

std::vector<ClauseEvidence> ClauseConverter::evidence(const std::vector<Clause>& clauses,
                                                      const std::vector<size_t>& chosen) {
  if (clauses.empty()) return {};
  CommittedText commit;
  for (size_t i = 0; i < clauses.size(); ++i) {
    commit.reading += clauses[i].reading;
    commit.readings.push_back(clauses[i].reading);
    commit.texts.push_back(clauses[i].candidates[i < chosen.size() ? chosen[i] : 0]);
  }
  commit.context = context_for(commit.reading, {});
  commit.words = committed_words(clauses, chosen);
  std::vector<ClauseEvidence> found = gather_evidence(commit);
  // A candidate the user chose is no doubt of the engine's.
  size_t first = 0;
  for (ClauseEvidence& e : found) {
    bool chosen_by_hand = false;
    for (size_t i = first; i < first + e.clauses && i < chosen.size(); ++i)
      chosen_by_hand = chosen_by_hand || chosen[i] != 0;
    first += e.clauses;
    if (chosen_by_hand) {
      ClauseEvidence none;
      none.clauses = e.clauses;
      none.text = std::move(e.text);
      e = std::move(none);
    }
  }
  return found;
}

void ClauseConverter::take_back() {
  if (!commits_.empty()) commits_.pop_back();
}

}  // namespace rozu::host
