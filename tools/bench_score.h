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

// The lines of `output` (UTF-8, CR LF or LF), and for each item of `key` the index of its line:
// the lines that are not blank, when that leaves one line per item (as a run with -r writes
// them), else every line in order (an index past the lines for an item without one).
struct ItemLines {
  std::vector<std::string> lines;
  std::vector<size_t> of_item;
};
ItemLines item_lines(const std::vector<KeyItem>& key, const std::string& output);

// One output line against its item: exact, its character accuracy, and the edits that make it the
// nearest expected output, each at the character of the normalised line it falls on (a missing
// character at the one after it, or the last).
struct LineScore {
  bool exact = false;
  double characters = 0.0;
  std::vector<size_t> edits;
};
LineScore score_line(const KeyItem& item, const std::u32string& normalised);

// Scores `output` (UTF-8, one line per item, as item_lines finds them).
Score score_output(const std::vector<KeyItem>& key, const std::string& output);

}  // namespace rozu::tools
