// The kitty keyboard protocol, as far as the terminal front uses it: finding out whether the
// terminal speaks it, and seeing a SHIFT press in what it reports.
#pragma once

#include <string_view>

namespace rozu::host {

// Asks for the current progressive-enhancement flags, then for the primary device attributes:
// every terminal answers the second, only a kitty-protocol terminal the first.
inline constexpr std::string_view kKittyQuery = "\033[?u\033[c";
// Pushes flag 8 (report all keys as escape codes, lone modifier presses included) / pops it.
inline constexpr std::string_view kKittyPushAllKeys = "\033[>8u";
inline constexpr std::string_view kKittyPop = "\033[<u";

// What has come back of the answers to kKittyQuery.
struct KittyAnswer {
  bool flags = false;       // "CSI ? flags u": the terminal speaks the protocol
  bool attributes = false;  // "CSI ? ... c": the device attributes, always the last answer
};

KittyAnswer parse_kitty_answer(std::string_view bytes);

// Whether key reports in the kitty encoding hold a press (or repeat) of a SHIFT key, or of any key
// with the SHIFT modifier.
bool kitty_reports_shift(std::string_view bytes);

}  // namespace rozu::host
