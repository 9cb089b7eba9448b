// Scoring a conversion output against a benchmark key (JSON lines with an "expected" list of
// acceptable outputs), as the benchmark's own scorer does: a line is exact when, after NFKC and
// lower-casing ASCII, it equals one of the expected outputs; its character accuracy is
// 1 - edit distance / length against the closest expected output, floored at 0.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace rozu::tools {

struct KeyItem {
  std::string index;                     // the item's name in its set ("page#3", "17")
  std::vector<std::u32string> expected;  // normalised
};

struct Score {
  int items = 0;
  int exact = 0;
  double characters = 0.0;  // the sum of the items' character accuracies

  double exact_rate() const { return items > 0 ? exact / static_cast<double>(items) : 0.0; }
  double character_rate() const { return items > 0 ? characters / items : 0.0; }
};

// The items of a key file; nothing when it cannot be read.
std::optional<std::vector<KeyItem>> load_key(const std::string& path);

// NFKC as far as conversion outputs need it (full-width ASCII and the ideographic space to
// ASCII, half-width katakana to full-width, the ellipsis to three dots), ASCII lower-cased.
std::u32string normalise(const std::u32string& text);

// The character accuracy of one output line (normalised) against an item; *exact tells
// whether it is one of the expected outputs.
double line_accuracy(const KeyItem& item, const std::u32string& got, bool* exact);

// Scores `output` (UTF-8, one line per item; empty lines are dropped when that leaves one line
// per item, as a run with -r writes them).
Score score_output(const std::vector<KeyItem>& key, const std::string& output);

}  // namespace rozu::tools
