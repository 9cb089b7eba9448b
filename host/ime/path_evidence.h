// The evidence on a commit from the analyses an engine has of its reading: the committed text
// set beside the trigram's n-best paths and the second model's best path, span by span.
//
// The commit is cut into spans at the clause boundaries where every analysis compared has a word
// boundary too, so that each span has a text in each of them; a span holds one clause, or the
// neighbouring clauses that the analyses split differently. For each span: whether the trigram's
// best path and the second model's give it the committed text; the margin, in the trigram's log10
// probability, between the best path with the committed text there and the best path with
// another; the committed words no model or dictionary knows, or left in kana where the dictionary
// has a word; and the other texts the analyses and the dictionary have for it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/decoder/decoder.h"
#include "host/ime/confidence.h"

namespace rozu::host {

struct CommitAnalyses {
  // The commit: its clauses' readings and texts, its words (whose outputs spell the texts), and
  // those words as the trigram scores them.
  std::vector<std::string> readings;
  std::vector<std::string> texts;
  decoder::Path words;
  double score = 0.0;
  // The trigram's n-best paths for the reading, best first, with their scores; `exhausted`: it
  // has no more than these.
  std::vector<decoder::Path> trigram;
  std::vector<double> trigram_scores;
  bool exhausted = false;
  // The second model's best path, when it took part.
  std::optional<decoder::Path> second;
};

struct WordLookups {
  // Whether the trigram knows the word.
  std::function<bool(const decoder::Segment&)> known;
  // The dictionary's words for a reading, best first.
  std::function<std::vector<std::string>(const std::string&)> dictionary;
};

// The evidence on each span of the commit, in order; their clause counts add up to the commit's.
std::vector<ClauseEvidence> compare_analyses(const CommitAnalyses& commit,
                                             const WordLookups& lookups);

}  // namespace rozu::host
