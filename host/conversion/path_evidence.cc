/*
 * Turns a commit and the rival analyses of its reading into one evidence record per span. Each
 * analysis becomes a list of words with their end positions in characters, so that paths split
 * differently can be cut at the same places. compare_analyses walks the reading from left to
 * right: it finds the next span with common_span, gathers other texts for it through add_other,
 * scores them with the caller's cost function, and lets judge_words flag the committed words.
 * Positions are comparable only between analyses of equal length, which is why others are dropped
 * before the walk.
 */
#include "host/conversion/path_evidence.h"

#include <algorithm>
#include <cmath>

#include "host/conversion/converter.h"
#include "host/text/utf8.h"

namespace rozu::host {
namespace {

// An analysis of the reading: its words, and where each ends (in characters, rising; the last
// is the reading's length).
struct Analysis {
  decoder::Path words;
  std::vector<size_t> ends;

  explicit Analysis(decoder::Path path) : words(std::move(path)) {
    size_t end = 0;
    for (const decoder::Segment& s : words) {
      end += utf8_to_u32(s.input).size();
      ends.push_back(end);
    }
  }
  size_t length() const { return ends.empty() ? 0 : ends.back(); }
  // The nearest word boundary at or before `at`, and at or after it.
  size_t floor(size_t at) const {
    // `ends` does not hold 0, the start of the reading, so that case is answered apart: with ends
    // 2 and 5, floor(4) is 2 and floor(1) is 0.
    auto it = std::upper_bound(ends.begin(), ends.end(), at);
    return it == ends.begin() ? 0 : *(it - 1);
  }
  // With ends 2 and 5, ceil(3) is 5, and so is ceil(6). ceil(0) is 2, the first end, so the
  // callers here pass at least 1.
  size_t ceil(size_t at) const {
    auto it = std::lower_bound(ends.begin(), ends.end(), at);
    return it == ends.end() ? length() : *it;
  }
  bool bounds(size_t from, size_t to) const { return floor(from) == from && ceil(to) == to; }
  // The words within [from, to), and their text.
  decoder::Path within(size_t from, size_t to) const {
    decoder::Path out;
    size_t start = 0;
    // A word that straddles `from` or `to` is left out whole, not cut: with ends 2 and 5,
    // within(1, 5) gives the second word alone.
    for (size_t i = 0; i < ends.size() && ends[i] <= to; start = ends[i++]) {
      if (start >= from) out.push_back(words[i]);
    }
    return out;
  }
  std::string text(size_t from, size_t to) const {
    std::string out;
    for (const decoder::Segment& s : within(from, to)) out += s.output;
    return out;
  }
  // These words with those in [from, to) replaced by `replacement`.
  decoder::Path replaced(size_t from, size_t to, const decoder::Path& replacement) const {
    // Both positions must be word boundaries of this analysis; a straddling word would be lost and
    // the result would no longer spell the reading.
    decoder::Path out = within(0, from);
    out.insert(out.end(), replacement.begin(), replacement.end());
    const decoder::Path after = within(to, length());
    out.insert(out.end(), after.begin(), after.end());
    return out;
  }
};

// [from, to) widened until each of `analyses` has a word boundary at both ends.
std::pair<size_t, size_t> common_span(const std::vector<const Analysis*>& analyses, size_t from,
                                      size_t to) {
  // Widening for one analysis can leave a boundary of another already passed, so the passes repeat
  // until one moves nothing. From [0, 2) with ends 2, 4, 6 and 3, 6, the end goes to 3, then 4,
  // then 6. With unequal lengths the end could swing between the two for ever.
  for (bool moved = true; moved;) {
    moved = false;
    for (const Analysis* a : analyses) {
      const size_t f = a->floor(from);
      const size_t t = a->ceil(to);
      moved = moved || f != from || t != to;
      from = f;
      to = t;
    }
  }
  return {from, to};
}

bool is_kana(const std::string& utf8) {
  const std::u32string text = utf8_to_u32(utf8);
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char32_t c) {
    return (c >= 0x3041 && c <= 0x309F) || (c >= 0x30A0 && c <= 0x30FF);
  });
}

// Another text for a span, with its words.
struct Other {
  std::string text;
  decoder::Path words;
  double margin = 0.0;
};

// The first caller to bring a text decides the words it is scored with; a later path with the same
// text but another split is dropped.
void add_other(std::vector<Other>& others, decoder::Path words, const std::string& committed) {
  const std::string text = decoder::output_of(words);
  if (text.empty() || text == committed) return;
  for (const Other& o : others) {
    if (o.text == text) return;
  }
  others.push_back({std::move(text), std::move(words)});
}

// Sets the unknown-word and kana flags of `e` from the committed words in [from, to).
void judge_words(const Analysis& words, size_t from, size_t to, const WordLookups& lookups,
                 ClauseEvidence& e) {
  for (const decoder::Segment& w : words.within(from, to)) {
    if (lookups.known(w)) continue;
    const std::vector<std::string> found = lookups.dictionary(w.input);
    const bool has_word =
        std::any_of(found.begin(), found.end(), [](const std::string& d) { return !is_kana(d); });
    // A kana word that the dictionary lists, with no form beyond kana beside it, raises neither
    // flag. Flags are only ever raised here, so one span can end up with both.
    if (is_kana(w.output) && has_word) {
      e.kana_left = true;
    } else if (std::find(found.begin(), found.end(), w.output) == found.end()) {
      e.unknown_word = true;
    }
  }
}

}  // namespace

std::vector<ClauseEvidence> compare_analyses(const CommitAnalyses& commit,
                                             const WordLookups& lookups) {
  decoder::Path clause_path;
  for (size_t i = 0; i < commit.readings.size(); ++i)
    clause_path.push_back({commit.readings[i], commit.texts[i]});
  // Each clause stands as a single word here, so the word boundaries of `clauses` are the clause
  // boundaries.
  const Analysis clauses(std::move(clause_path));
  const Analysis words(commit.words);
  const size_t length = clauses.length();
  // Analyses of another reading (a path that does not spell this one) are left out.
  std::vector<Analysis> nbest;
  for (const decoder::Path& path : commit.nbest) {
    if (Analysis a(path); a.length() == length) nbest.push_back(std::move(a));
  }
  std::optional<Analysis> second;
  if (commit.second) {
    second.emplace(*commit.second);
    if (second->length() != length) second.reset();
  }
  // These point into `nbest` and `second`, which must not change from here on. Only the engine's
  // best path shapes the spans; the rest of the n-best merely offer texts.
  std::vector<const Analysis*> compared = {&clauses};
  if (!nbest.empty()) compared.push_back(&nbest.front());
  if (second) compared.push_back(&*second);
  const double committed_cost = lookups.cost(commit.words);

  std::vector<ClauseEvidence> out;
  size_t clause = 0;
  for (size_t from = 0; from < length;) {
    // `from` is already a boundary in each compared analysis, being 0 or the last span's end, so
    // only the end can move. Starting from the clause end after `from` keeps the span from being
    // empty.
    const size_t to = common_span(compared, from, clauses.ceil(from + 1)).second;
    ClauseEvidence e;
    e.text = clauses.text(from, to);
    // Spans end on clause boundaries, so each clause is counted in exactly one span. Afterwards
    // `clause` is the index of the first clause beyond this span.
    e.clauses = 0;
    while (clause < clauses.ends.size() && clauses.ends[clause] <= to) ++e.clauses, ++clause;
    std::vector<Other> others;
    if (second) {
      e.compared = true;
      e.models_agree = second->text(from, to) == e.text &&
                       (nbest.empty() || nbest.front().text(from, to) == e.text);
      add_other(others, second->within(from, to), e.text);
    }
    // A lower path may have a word across an edge of the span; it has no text of its own for the
    // span and is passed over.
    for (const Analysis& t : nbest) {
      if (t.bounds(from, to)) add_other(others, t.within(from, to), e.text);
    }
    if (second && second->within(from, to).size() == 1) {
      // The span is one word of the second model's path, so the word ending at `to` is the one
      // meant: with ends 2 and 5 and `to` 5, the index is 1. `second_others` must run parallel to
      // that path's words.
      const size_t index = static_cast<size_t>(
          std::lower_bound(second->ends.begin(), second->ends.end(), to) - second->ends.begin());
      const std::string reading = second->words[index].input;
      for (const std::string& word : commit.second_others[index])
        add_other(others, {{reading, word}}, e.text);
    }
    // Each other text scored as the commit with this span changed to it.
    for (Other& o : others) {
      // The whole path is scored, so the cost function sees the new words beside their neighbours.
      // A commit at 12.0 and a change at 13.5 give 1.5; a negative margin means the engine prefers
      // the other text.
      o.margin = lookups.cost(words.replaced(from, to, o.words)) - committed_cost;
      e.margin = std::min(e.margin, o.margin);
    }
    // The margin above already covers all the others, including those the limit cuts off below.
    std::stable_sort(others.begin(), others.end(),
                     [](const Other& a, const Other& b) { return a.margin < b.margin; });
    for (size_t k = 0; k < others.size() && k < kMaxAlternatives; ++k)
      e.alternatives.push_back(others[k].text);
    judge_words(words, from, to, lookups, e);
    // Dictionary words come after the scored texts and carry no margin. They are looked up by a
    // clause's reading, so the span must be a single clause, the one at `clause - 1`.
    if ((e.kana_left || e.unknown_word) && e.clauses == 1) {
      for (const std::string& d : lookups.dictionary(commit.readings[clause - 1])) {
        if (e.alternatives.size() < kMaxAlternatives && d != e.text)
          add_candidate(e.alternatives, d);
      }
    }
    out.push_back(std::move(e));
    from = to;
  }
  return out;
}

}  // namespace rozu::host
