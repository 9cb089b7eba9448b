/*
 * Reads a key of expected outputs, splits a conversion output into lines and scores each line
 * against the closest expected output. load_key normalises the expected strings and score_output
 * normalises the output lines; line_accuracy and line_edits compare their arguments as given, so a
 * direct caller must pass normalised text. Distances and edit positions both come from the
 * alignment in edits_between. The JSON reading looks up a field by name within one line and
 * understands only strings and lists of strings.
 */
#include "tools/bench_score.h"

#include <algorithm>
#include <fstream>
#include <string_view>

#include "host/text/kana.h"
#include "host/text/utf8.h"

namespace rozu::tools {
namespace {

using host::u32_to_utf8;
using host::utf8_to_u32;

// The JSON string starting at line[at] (its opening quote), escapes resolved; `at` moves past it.
std::optional<std::u32string> json_string(std::string_view line, size_t& at) {
  if (at >= line.size() || line[at] != '"') return std::nullopt;
  std::u32string value;
  std::string plain;  // bytes since the last escape, decoded in one go
  // Bytes are held back until a quote or backslash. Both are ASCII and never occur inside a
  // multi-byte UTF-8 character, so a character's bytes are decoded together.
  auto flush = [&] {
    value += utf8_to_u32(plain);
    plain.clear();
  };
  for (++at; at < line.size(); ++at) {
    const char c = line[at];
    if (c == '"') {
      ++at;
      flush();
      return value;
    }
    if (c != '\\') {
      plain += c;
      continue;
    }
    if (++at >= line.size()) break;
    flush();
    switch (line[at]) {
      case 'n':
        value += U'\n';
        break;
      case 't':
        value += U'\t';
        break;
      case 'u':
        // `at` is on the "u" and the four hex digits follow it. Adding 4 leaves it on the last
        // digit, and the loop's own step moves past that.
        if (at + 4 < line.size()) {
          value +=
              static_cast<char32_t>(std::stoul(std::string(line.substr(at + 1, 4)), nullptr, 16));
          at += 4;
        }
        break;
      default:
        value += static_cast<char32_t>(line[at]);
        break;
    }
  }
  return std::nullopt;
}

// The strings of the list `"field": [...]` in one line.
std::vector<std::u32string> string_list(std::string_view line, std::string_view field) {
  std::vector<std::u32string> out;
  const std::string key = "\"" + std::string(field) + "\"";
  size_t at = line.find(key);
  if (at == std::string_view::npos) return out;
  at = line.find('[', at + key.size());
  while (at != std::string_view::npos && at < line.size() && line[at] != ']') {
    // Skips commas and spaces to the next string or the end of the list. A bracket inside a string
    // is not met here, since json_string has already consumed the whole string.
    at = line.find_first_of("\"]", at);
    if (at == std::string_view::npos || line[at] == ']') break;
    auto value = json_string(line, at);
    // A string without its closing quote ends the list, keeping the entries read so far.
    if (!value) break;
    out.push_back(std::move(*value));
  }
  return out;
}

// The string `"field": "..."` in one line (empty when there is none).
std::u32string string_field(std::string_view line, std::string_view field) {
  const std::string key = "\"" + std::string(field) + "\"";
  size_t at = line.find(key);
  if (at == std::string_view::npos) return {};
  // The search starts after the key's closing quote, so the quote it finds opens the value.
  at = line.find('"', at + key.size());
  if (at == std::string_view::npos) return {};
  return json_string(line, at).value_or(std::u32string());
}

// The edits that turn `a` into `b`, each at the character of `a` it falls on (a character
// missing from `a` at the one after it, or the last).
std::vector<size_t> edits_between(const std::u32string& a, const std::u32string& b) {
  // d[i * w + j] is the number of edits between the first i characters of `a` and the first j of
  // `b`, stored row by row.
  const size_t w = b.size() + 1;
  std::vector<size_t> d((a.size() + 1) * w);
  for (size_t j = 0; j <= b.size(); ++j) d[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    d[i * w] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      d[i * w + j] = std::min({d[(i - 1) * w + j] + 1, d[i * w + j - 1] + 1,
                               d[(i - 1) * w + j - 1] + (a[i - 1] != b[j - 1] ? 1 : 0)});
    }
  }
  std::vector<size_t> edits;
  const size_t last = a.empty() ? 0 : a.size() - 1;
  // Walks back from the full lengths along one cheapest path, trying a match or replacement first,
  // then a surplus character of `a`, then a missing one.
  for (size_t i = a.size(), j = b.size(); i > 0 || j > 0;) {
    if (i > 0 && j > 0 && d[i * w + j] == d[(i - 1) * w + j - 1] + (a[i - 1] != b[j - 1] ? 1 : 0)) {
      if (a[i - 1] != b[j - 1]) edits.push_back(i - 1);
      --i, --j;
    } else if (i > 0 && d[i * w + j] == d[(i - 1) * w + j] + 1) {
      edits.push_back(--i);
    } else {
      // For "abd" against "abcd" the missing c is reported at 2, the d after it. For "ab" against
      // "abc" there is none after it, so it falls on 1. With an empty `a` the edits are all at 0,
      // which names no character.
      edits.push_back(std::min(i, last));
      --j;
    }
  }
  // The walk found the edits from the end; callers get them in ascending order.
  std::reverse(edits.begin(), edits.end());
  return edits;
}

size_t edit_distance(const std::u32string& a, const std::u32string& b) {
  return edits_between(a, b).size();
}

}  // namespace

std::u32string normalise(const std::u32string& text) {
  std::u32string out;
  for (char32_t c : text) {
    // This comes before the lower-casing below, so a full-width Ａ (0xFF21 - 0xFEE0 = 0x41) also
    // ends as "a".
    if (c >= 0xFF01 && c <= 0xFF5E) c -= 0xFEE0;
    if (c == 0x3000) c = U' ';
    if (c == 0x2026) {
      out += U"...";
      continue;
    }
    if (c >= 0xFF61 && c <= 0xFF9F) {
      // A half-width voicing mark is a character of its own, so it is merged into the one already
      // written: ｶ followed by ﾞ becomes ガ. When the two do not combine, the mark is converted
      // alone like the other kana.
      const char32_t mark = c == 0xFF9E ? 0x309B : c == 0xFF9F ? 0x309C : 0;
      if (mark != 0 && !out.empty()) {
        if (char32_t joined = host::join_voicing_mark(out.back(), mark)) {
          out.back() = joined;
          continue;
        }
      }
      // Subtracting 0xFEC0 turns U+FF61 to U+FF9F into the single-byte kana codes 0xA1 to 0xDF
      // that the helper takes.
      const char32_t kana = host::halfwidth_kana_to_hiragana(static_cast<uint8_t>(c - 0xFEC0));
      c = host::to_katakana(std::u32string(1, kana)).front();
    }
    if (c >= U'A' && c <= U'Z') c += U'a' - U'A';
    out += c;
  }
  return out;
}

std::optional<std::vector<KeyItem>> load_key(const std::string& path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  std::vector<KeyItem> key;
  for (std::string line; std::getline(in, line);) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    KeyItem item;
    item.index = u32_to_utf8(string_field(line, "index"));
    for (const std::u32string& e : string_list(line, "expected"))
      item.expected.push_back(normalise(e));
    // A line without expected outputs still becomes an item, so that items and output lines keep
    // matching by position.
    key.push_back(std::move(item));
  }
  return key;
}

double line_accuracy(const KeyItem& item, const std::u32string& got, bool* exact) {
  const auto& want = item.expected;
  *exact = std::find(want.begin(), want.end(), got) != want.end();
  if (*exact) return 1.0;
  size_t best = SIZE_MAX;
  size_t best_length = 1;
  for (const std::u32string& w : want) {
    size_t d = edit_distance(got, w);
    // Among equally close outputs the first one listed stays, and its length is the divisor below.
    if (d < best) {
      best = d;
      best_length = std::max<size_t>(1, w.size());
    }
  }
  if (want.empty()) return 0.0;
  // One edit against an expected output of four characters gives 0.75. More edits than expected
  // characters would go below zero, hence the floor.
  return std::max(0.0, 1.0 - static_cast<double>(best) / static_cast<double>(best_length));
}

Score score_output(const std::vector<KeyItem>& key, const std::string& output) {
  const std::vector<std::string> lines = item_lines(key, output).lines;
  Score score;
  score.items = static_cast<int>(key.size());
  for (size_t i = 0; i < key.size(); ++i) {
    // Such an item adds nothing to the sums but is still counted in score.items.
    if (key[i].expected.empty()) continue;
    bool exact = false;
    // A key item with no output line left is scored as an empty line; output lines beyond the key
    // are ignored.
    score.characters +=
        line_accuracy(key[i], i < lines.size() ? normalise(utf8_to_u32(lines[i])) : U"", &exact);
    if (exact) ++score.exact;
  }
  return score;
}

ItemLines item_lines(const std::vector<KeyItem>& key, const std::string& output) {
  ItemLines all;
  // The bound includes the end of the text, so output ending in a newline yields one more, empty
  // line.
  for (size_t at = 0; at <= output.size();) {
    size_t end = output.find('\n', at);
    if (end == std::string::npos) end = output.size();
    std::string line = output.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    all.lines.push_back(std::move(line));
    // Taken after the line was added, so numbers count from 1.
    all.numbers.push_back(all.lines.size());
    at = end + 1;
  }
  ItemLines filled;
  for (size_t i = 0; i < all.lines.size(); ++i) {
    if (all.lines[i].find_first_not_of(" \t") == std::string::npos) continue;
    filled.lines.push_back(all.lines[i]);
    filled.numbers.push_back(all.numbers[i]);
  }
  // With two items, "x\n\ny\n" gives x and y with their original numbers 1 and 3. When the filled
  // lines do not match the key in number, the empty ones stay and hold their places.
  return filled.lines.size() == key.size() ? filled : all;
}

std::vector<size_t> line_edits(const KeyItem& item, const std::u32string& got) {
  std::vector<size_t> best;
  bool first = true;
  for (const std::u32string& w : item.expected) {
    std::vector<size_t> edits = edits_between(got, w);
    // `first` is needed because `best` starts out empty and would otherwise beat every real
    // candidate. An item without expected outputs gives no edits, just as an exact match does.
    if (first || edits.size() < best.size()) best = std::move(edits);
    first = false;
  }
  return best;
}

}  // namespace rozu::tools
