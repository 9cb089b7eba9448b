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
  std::string text;     // UTF-8
  bool narrow = false;  // kWideLeft whose character takes one terminal column (a blank follows)
  bool wide = false;  // kSingle whose character takes two terminal columns (円 年 月 日 時 分 秒)
};

// Decodes a character-plane word: single bytes (ASCII, half-width kana, the PC-9801 graphic
// characters), and both forms of full-width halves (screen writer: left | 0x0080, window writer:
// left | 0x8000). Control bytes 0x00-0x1F, 0x7F and 0xA0 show as blanks; a left half without
// a character shows as 〓.
CellGlyph decode_cell(uint16_t word);

// A JIS X 0208 code (row byte high) as UTF-8 through CP932; "" when it has no character.
std::string jis_to_utf8(uint16_t jis);

// A Shift_JIS byte string as UTF-8 through CP932 (unknown bytes become U+FFFD).
std::string sjis_to_utf8(const std::string& sjis);

// A code point as UTF-8.
std::string utf8_of(char32_t c);

// Whether a code point takes two terminal columns (East Asian Wide or Fullwidth).
bool is_wide_char(char32_t c);

}  // namespace rozu::host
