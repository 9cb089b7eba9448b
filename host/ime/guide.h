// The guide line: its mode part and, while shown, the numbered candidate list of the focused
// clause with a page indicator, in at most 80 Shift_JIS bytes with their attribute bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/ime/session_context.h"
#include "host/text/sjis_encoder.h"

namespace rozu::host {

inline constexpr size_t kGuideBytes = 80;

// Attribute bytes (0x08 underline, 0x04 reverse, high nibble the colour: 0xA cyan, 0 white).
inline constexpr uint8_t kAttrComposing = 0x08;
inline constexpr uint8_t kAttrClause = 0x08;
inline constexpr uint8_t kAttrFocus = 0xA4;
inline constexpr uint8_t kAttrGuideMode = 0x04;
inline constexpr uint8_t kAttrGuideList = 0x00;
inline constexpr uint8_t kAttrGuideChosen = 0x04;

struct GuideLine {
  std::string mode_text, mode_attrs;  // the mode part
  std::string list_text, list_attrs;  // the candidate list part, empty when not shown
};

// Where each page of a candidate list starts, the pages holding at most nine candidates each
// and as many as fit beside the mode part.
std::vector<size_t> candidate_pages(const std::vector<std::string>& candidates);

GuideLine render_guide(const ImeSettings& settings, const SessionContext& context,
                       SjisEncoder& encoder);

// Display width of a character on the text screen (1 or 2 cells).
size_t cell_width(char32_t c);

}  // namespace rozu::host
