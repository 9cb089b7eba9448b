#include "host/ime/path_evidence.h"

#include <algorithm>
#include <cmath>

#include "host/ime/converter.h"
#include "host/ime/text.h"

namespace rozu::host {
namespace {

// An analysis of the reading: its words as spans (where each ends, in characters, rising; the
// last is the reading's length) and their texts.
struct Analysis {
  std::vector<size_t> ends;
  std::vector<std::string> texts;

  size_t length() const { return ends.empty() ? 0 : ends.back(); }
  // The nearest word boundary at or before `at`, and at or after it.
  size_t floor(size_t at) const {
    auto it = std::upper_bound(ends.begin(), ends.end(), at);
    return it == ends.begin() ? 0 : *(it - 1);
  }
  size_t ceil(size_t at) const {
    auto it = std::lower_bound(ends.begin(), ends.end(), at);
    return it == ends.end() ? length() : *it;
  }
  // The text of the words within [from, to), both boundaries of this analysis.
  std::string text(size_t from, size_t to) const {
    std::string out;
    size_t start = 0;
    for (size_t i = 0; i < ends.size() && ends[i] <= to; start = ends[i++]) {
      if (start >= from) out += texts[i];
    }
    return out;
  }
};

size_t char_length(const std::string& utf8) { return utf8_to_u32(utf8).size(); }

Analysis analysis_of(const decoder::Path& path) {
  Analysis a;
  size_t end = 0;
  for (const decoder::Segment& s : path) {
    end += char_length(s.input);
    a.ends.push_back(end);
    a.texts.push_back(s.output);
  }
  return a;
}

// [from, to) widened until each of `analyses` has a word boundary at both ends.
std::pair<size_t, size_t> common_span(const std::vector<const Analysis*>& analyses, size_t from,
                                      size_t to) {
  // Widening for one analysis can break a boundary of another, so the passes repeat until nothing
  // moves. With ends {2, 5} and {3, 5}, [0, 2) grows to 3, then to 5. Analyses of unequal length
  // could pull `to` back and forth without end, which is why the caller drops them.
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

void add_alternative(std::vector<std::string>& alternatives, const std::string& text,
                     const std::string& committed) {
  if (alternatives.size() < kMaxAlternatives && !text.empty() && text != committed) {
    add_candidate(alternatives, text);
  }
}

}  // namespace

std::vector<ClauseEvidence> compare_analyses(const CommitAnalyses& commit,
                                             const WordLookups& lookups) {
  Analysis clauses;
  size_t length = 0;
  for (size_t i = 0; i < commit.readings.size(); ++i) {
    length += char_length(commit.readings[i]);
    clauses.ends.push_back(length);
    clauses.texts.push_back(commit.texts[i]);
  }
  const Analysis words = analysis_of(commit.words);
  // Analyses of another reading (a path that does not spell this one) are left out.
  std::vector<Analysis> trigram;
  std::vector<double> scores;
  for (size_t k = 0; k < commit.trigram.size() && k < commit.trigram_scores.size(); ++k) {
    Analysis a = analysis_of(commit.trigram[k]);
    if (a.length() != length) continue;
    trigram.push_back(std::move(a));
    scores.push_back(commit.trigram_scores[k]);
  }
  std::optional<Analysis> second;
  if (commit.second) {
    second = analysis_of(*commit.second);
    if (second->length() != length) second.reset();
  }
  std::vector<const Analysis*> compared = {&clauses};
  if (!trigram.empty()) compared.push_back(&trigram.front());
  if (second) compared.push_back(&*second);

  std::vector<ClauseEvidence> out;
  size_t clause = 0;
  for (size_t from = 0; from < length;) {
    const size_t to = common_span(compared, from, clauses.ceil(from + 1)).second;
    ClauseEvidence e;
    e.text = clauses.text(from, to);
    e.clauses = 0;
    while (clause < clauses.ends.size() && clauses.ends[clause] <= to) ++e.clauses, ++clause;
    const bool trigram_agrees = !trigram.empty() && trigram.front().text(from, to) == e.text;
    if (second) {
      e.compared = true;
      e.models_agree = trigram_agrees && second->text(from, to) == e.text;
      add_alternative(e.alternatives, second->text(from, to), e.text);
    }
    // The margin: from the best path with the committed text here (the trigram's best, when it
    // agrees; else the commit itself) to the best path with another text here.
    const double reference = trigram_agrees ? scores.front() : commit.score;
    for (size_t k = 0; k < trigram.size(); ++k) {
      const auto [f, g] = common_span({&clauses, &trigram[k]}, from, to);
      if (trigram[k].text(f, g) != clauses.text(f, g)) {
        e.margin = reference - scores[k];
        break;
      }
    }
    if (std::isinf(e.margin) && !commit.exhausted && !scores.empty()) {
      e.margin = reference - scores.back();  // no other among these: at least this much
    }
    for (size_t k = 0; k < trigram.size(); ++k) {
      if (trigram[k].floor(from) == from && trigram[k].ceil(to) == to)
        add_alternative(e.alternatives, trigram[k].text(from, to), e.text);
    }
    // The committed words of the span that the trigram lacks.
    size_t start = 0;
    for (size_t w = 0; w < words.ends.size(); start = words.ends[w++]) {
      if (start < from || words.ends[w] > to || lookups.known(commit.words[w])) continue;
      const std::vector<std::string> found = lookups.dictionary(commit.words[w].input);
      const bool word_found = std::any_of(found.begin(), found.end(),
                                          [](const std::string& d) { return !is_kana(d); });
      if (is_kana(commit.words[w].output) && word_found) {
        e.kana_left = true;
      } else if (std::find(found.begin(), found.end(), commit.words[w].output) == found.end()) {
        e.unknown_word = true;
      }
    }
    if (e.clauses == 1 && e.alternatives.size() < kMaxAlternatives) {
      for (const std::string& d : lookups.dictionary(commit.readings[clause - 1]))
        add_alternative(e.alternatives, d, e.text);
    }
    out.push_back(std::move(e));
    from = to;
  }
  return out;
}

}  // namespace rozu::host
