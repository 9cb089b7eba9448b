// The text VRAM's cell words as Unicode, for the fronts (terminal drawing and screen dumps).
#pragma once

#include <cstdint>
#include <string>

namespace rozu::host {

// How one cell of the character plane is shown.
struct CellGlyph {
  enum class Kind {
    kSingle,     // a one-cell character: `text` is its UTF-8 form (one column)
    kWideLeft,   // the left half of a full-width character: `text` is the character
    kWideRight,  // the right half of a full-width character: nothing of its own to show
  };
  Kind kind = Kind::kSingle;
  std::string text;       // UTF-8
  bool narrow = false;    // kWideLeft whose character takes one terminal column (a blank follows)
};

// Decodes a character-plane word: single bytes (ASCII, half-width kana, the PC-9801 graphic
// characters), and both forms of full-width halves (screen writer: left | 0x0080, window writer:
// left | 0x8000).
CellGlyph decode_cell(uint16_t word);

// A JIS X 0208 code (row byte high) as UTF-8 through CP932; "" when it has no character.
std::string jis_to_utf8(uint16_t jis);

// A Shift_JIS byte string as UTF-8 through CP932 (unknown bytes become U+FFFD).
std::string sjis_to_utf8(const std::string& sjis);

}  // namespace rozu::host
