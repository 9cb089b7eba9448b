/*
 * Turns the conversion state into the Shift_JIS strings of the guide line, each with an attribute
 * string of equal length. render_guide writes the mode part first, since its size sets the room
 * left for the list. candidate_pages measures against fixed widths instead, so the page breaks
 * stay the same whatever the mode.
 */
#include "host/ime/guide.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>

#include "host/text/utf8.h"

namespace rozu::host {
namespace {

// Nine keeps the number to one digit, which the 3 in item_width counts on.
constexpr size_t kPageSize = 9;
// The mode part is at most this wide; the candidate list gets the rest but for the indicator.
constexpr size_t kModeWidth = 18;
constexpr size_t kIndicatorWidth = 8;
// 80 - 18 - 8 = 54. The widest mode text takes 17 bytes, which leaves 55 for the list: its leading
// space and these 54.
constexpr size_t kListWidth = kGuideBytes - kModeWidth - kIndicatorWidth;

constexpr std::array<std::u32string_view, 3> kInputModeNames = {U"ローマ字", U"カナ", U"--"};
constexpr std::array<std::u32string_view, 4> kConversionModeNames = {U"連文節", U"単文節", U"自動",
                                                                     U"--"};

size_t text_width(std::u32string_view text) {
  size_t n = 0;
  for (char32_t c : text) n += cell_width(c);
  return n;
}

// Width of "N:candidate " on the list.
size_t item_width(const std::string& candidate) { return 3 + text_width(utf8_to_u32(candidate)); }

// Adds the bytes with their attributes or nothing at all, so both strings stay equally long.
// `limit` bounds the whole of `text`, not the addition.
void append(std::string& text, std::string& attrs, const std::string& bytes, uint8_t attr,
            size_t limit) {
  if (text.size() + bytes.size() > limit) return;
  text += bytes;
  attrs.append(bytes.size(), static_cast<char>(attr));
}

}  // namespace

size_t cell_width(char32_t c) { return (c < 0x80 || (c >= 0xFF61 && c <= 0xFF9F)) ? 1 : 2; }

std::vector<size_t> candidate_pages(const std::vector<std::string>& candidates) {
  std::vector<size_t> starts;
  size_t width = 0;
  size_t count = 0;
  for (size_t i = 0; i < candidates.size(); ++i) {
    size_t w = item_width(candidates[i]);
    // A candidate wider than the list still gets a page, alone; render_guide cuts it short.
    if (starts.empty() || count == kPageSize || width + w > kListWidth) {
      starts.push_back(i);
      width = 0;
      count = 0;
    }
    width += w;
    ++count;
  }
  return starts;
}

GuideLine render_guide(const ImeSettings& settings, const SessionContext& context,
                       SjisEncoder& encoder) {
  GuideLine line;
  // Input modes other than 1 and 2 show as "--", as do conversion modes above 2.
  size_t input = settings.input_mode == 1 ? 0 : settings.input_mode == 2 ? 1 : 2;
  size_t conversion = std::min<size_t>(settings.conversion_mode, 3);
  std::u32string mode = U" ";
  mode += kInputModeNames[input];
  mode += U" ";
  mode += kConversionModeNames[conversion];
  mode += U" ";
  line.mode_text = encoder.encode(mode);
  line.mode_attrs.assign(line.mode_text.size(), static_cast<char>(kAttrGuideMode));
  if (!context.list_shown || context.clauses.empty()) return line;

  const Clause& clause = context.clauses[context.focus];
  size_t chosen = context.chosen[context.focus];
  std::vector<size_t> pages = candidate_pages(clause.candidates);
  // Finds the last page that starts at or before `chosen`: with starts 0, 5, 9 and chosen 6, page
  // 1.
  size_t page = 0;
  while (page + 1 < pages.size() && pages[page + 1] <= chosen) ++page;
  size_t end = page + 1 < pages.size() ? pages[page + 1] : clause.candidates.size();
  size_t limit = kGuideBytes - line.mode_text.size() - kIndicatorWidth;
  std::string& text = line.list_text;
  std::string& attrs = line.list_attrs;
  append(text, attrs, " ", kAttrGuideList, limit);
  for (size_t i = pages[page]; i < end; ++i) {
    char number[24];
    std::snprintf(number, sizeof number, "%zu:", i - pages[page] + 1);
    append(text, attrs, number, kAttrGuideList, limit);
    std::string item;
    for (char32_t c : utf8_to_u32(clause.candidates[i])) {
      const std::string& bytes = encoder.encode(c);
      // Stops between characters, so a two-byte character is never split.
      if (text.size() + item.size() + bytes.size() > limit) break;
      item += bytes;
    }
    append(text, attrs, item, i == chosen ? kAttrGuideChosen : kAttrGuideList, limit);
    append(text, attrs, " ", kAttrGuideList, limit);
  }
  char indicator[48];
  std::snprintf(indicator, sizeof indicator, "(%zu/%zu)", page + 1, pages.size());
  // The limit now includes the 8 bytes held back above.
  append(text, attrs, indicator, kAttrGuideList, kGuideBytes - line.mode_text.size());
  return line;
}

}  // namespace rozu::host
