// The evidence on a commit from the analyses an engine has of its reading: the committed text
// set beside the engine's n-best paths (the joint search's when the second model takes part, the
// trigram's alone otherwise) and the second model's best path, span by span.
//
// The commit is cut into spans at the clause boundaries where the engine's best path and the
// second model's have a word boundary too, so that each span has a text in each; a span holds one
// clause, or the neighbouring clauses that the models split differently. For each span: whether
// both models' best paths give it the committed text; the other texts for it (those of the
// models' paths with word boundaries there, and the second model's other words where the span is
// one word of its path), each scored by the engine as the commit with the span changed to it;
// the margin from the commit to the best of them; and the committed words no model or dictionary
// knows, or left in kana where the dictionary has a word.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/conversion/confidence.h"
#include "host/decoder/decoder.h"

namespace rozu::host {

struct CommitAnalyses {
  // The commit: its clauses' readings and texts, and its words (whose outputs spell the texts).
  std::vector<std::string> readings;
  std::vector<std::string> texts;
  decoder::Path words;
  // The engine's own n-best paths for the reading, best first: the joint search's when the
  // second model takes part, the trigram's alone otherwise.
  std::vector<decoder::Path> nbest;
  // The second model's best path, when it took part, and other words for each of its words.
  std::optional<decoder::Path> second;
  std::vector<std::vector<std::string>> second_others;
};

struct WordLookups {
  // The engine's score of a path of the reading: lower is better.
  std::function<double(const decoder::Path&)> cost;
  // Whether the trigram knows the word.
  std::function<bool(const decoder::Segment&)> known;
  // The dictionary's words for a reading, best first.
  std::function<std::vector<std::string>(const std::string&)> dictionary;
};

// The evidence on each span of the commit, in order; their clause counts add up to the commit's.
std::vector<ClauseEvidence> compare_analyses(const CommitAnalyses& commit,
                                             const WordLookups& lookups);

}  // namespace rozu::host
