// The encodings of the files the program reads and writes: Shift_JIS as on the original machine,
// or UTF-8 outside with Shift_JIS (CP932, NEC rows included) inside (--encoding=utf-8).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace rozu::host {

// Why a UTF-8 text cannot become Shift_JIS, and where.
struct EncodingFault {
  enum class Kind {
    kInvalidUtf8,  // the bytes at `offset` are no UTF-8 character
    kNoShiftJis,   // the character at `offset` has no Shift_JIS code
  };
  Kind kind = Kind::kInvalidUtf8;
  size_t offset = 0;        // byte offset into the text
  char32_t code_point = 0;  // kNoShiftJis: the character
  unsigned char byte = 0;   // kInvalidUtf8: the first byte that does not fit
};

// The UTF-8 byte order mark, which a UTF-8 file may begin with; it is no character of the text.
inline constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// UTF-8 text (strict: no overlong forms, no surrogates, nothing above U+10FFFF) as Shift_JIS
// through CP932. Nothing is dropped or replaced: on the first fault returns nullopt and fills
// *fault.
std::optional<std::string> utf8_to_sjis(std::string_view utf8, EncodingFault* fault);

// Shift_JIS text as UTF-8 through CP932; a byte without a character becomes U+FFFD.
std::string sjis_file_text_to_utf8(std::string_view sjis);

// Whether `text` is well-formed UTF-8 (the strict form above).
bool is_utf8(std::string_view text);

// Bytes of Shift_JIS: a lead byte (0x81-0x9F, 0xE0-0xFC) begins a two-byte character, whose
// trail byte is 0x40-0x7E or 0x80-0xFC.
inline bool is_sjis_lead_byte(unsigned char b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}
inline bool is_sjis_trail_byte(unsigned char b) {
  return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
}

// Whether `text` is well-formed Shift_JIS: single bytes 0x00-0x7F and 0xA1-0xDF, and lead bytes
// 0x81-0x9F or 0xE0-0xFC each followed by a trail byte 0x40-0x7E or 0x80-0xFC.
bool is_sjis(std::string_view text);

// The length of the longest start of `sjis`, at most `limit` bytes, that cuts no two-byte
// character in two (a lead byte counts only together with the byte after it).
size_t sjis_whole_prefix(std::string_view sjis, size_t limit);

// The 1-based column, counted in characters, of byte `offset` of the UTF-8 line `line`.
size_t utf8_column(std::string_view line, size_t offset);

// "FILE: line L, column C: ..." for a fault in line `line_number` (1-based) whose text is `line`.
std::string describe_fault(const std::string& file, long line_number, std::string_view line,
                           const EncodingFault& fault);

}  // namespace rozu::host
