// The kana and letter forms of Japanese text: hiragana, katakana, half-width katakana, full-width
// and half-width letters, and the half-width kana of Shift_JIS with their voicing marks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace rozu::host {

// The kana forms of the F6 to F8 keys and of the candidate lists' last entries.
std::u32string to_hiragana(std::u32string_view text);
std::u32string to_katakana(std::u32string_view text);
std::u32string to_halfwidth_katakana(std::u32string_view text);
// ASCII to full-width forms and back (F9, F10); other characters stay.
std::u32string to_fullwidth_ascii(std::u32string_view text);
std::u32string to_halfwidth_ascii(std::u32string_view text);

// Whether `c` is a kana: hiragana, katakana, their iteration marks or the prolonged sound mark.
inline bool is_kana(char32_t c) {
  return (c >= 0x3041 && c <= 0x3096) || (c >= 0x309D && c <= 0x309E) ||
         (c >= 0x30A1 && c <= 0x30FA) || (c >= 0x30FC && c <= 0x30FE);
}

// The hiragana (or full-width sign) of a half-width kana byte 0xA1 to 0xDF.
char32_t halfwidth_kana_to_hiragana(uint8_t byte);
// `kana` with a voicing mark (U+309B or U+309C) joined, or 0 when it takes none.
char32_t join_voicing_mark(char32_t kana, char32_t mark);

}  // namespace rozu::host
