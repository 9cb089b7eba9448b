// The encodings of the files the program reads and writes: Shift_JIS as on the original machine,
// or UTF-8 outside with Shift_JIS (CP932, NEC rows included) inside; and what a text's bytes and
// the locale's character set say about which one a file is in.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "host/machine/sjis_variants.h"

namespace rozu::host {

enum class FileEncoding { kShiftJis, kUtf8 };

// What the bytes of a text say about its encoding.
enum class TextKind {
  kAscii,     // no byte above 0x7F (also an empty text): the bytes tell nothing
  kUtf8,      // valid UTF-8 with bytes above 0x7F that Shift_JIS cannot have written: either it
              // is no valid Shift_JIS, or it holds characters of three or four UTF-8 bytes (all
              // of Japanese in UTF-8), which valid Shift_JIS holds only by accident
  kShiftJis,  // anything else: not valid UTF-8, or valid UTF-8 only as half-width kana in
              // Shift_JIS can happen to be (pairs like 0xC3 0xBD, "ﾃｽ")
};
TextKind classify_text(std::string_view text);

// The encoding a text's bytes tell (kUtf8: UTF-8, kShiftJis: Shift_JIS), and for a plain ASCII
// text the locale's: UTF-8 when `locale_charset` (nl_langinfo(CODESET)) is UTF-8, Shift_JIS for
// anything else.
FileEncoding encoding_for(TextKind kind, std::string_view locale_charset);

// Whether a character set name (as nl_langinfo(CODESET) or iconv spell it) is UTF-8.
bool is_utf8_charset(std::string_view charset);

// The codeset part of a locale name: what follows its '.' up to an '@' ("ja_JP.UTF-8@x" gives
// "UTF-8"; "C" and "" give "").
std::string_view locale_name_codeset(std::string_view locale_name);

// The user's character set, for the run's standard streams and its plain ASCII files:
// nl_langinfo(CODESET) of the locale the environment names (LC_ALL, LC_CTYPE, LANG). A locale
// that is not installed (setlocale fails) still means UTF-8 when its name's codeset is UTF-8
// (locale_name_codeset, is_utf8_charset); otherwise the C locale's. LC_CTYPE is "C" afterwards,
// so that the run does not depend on it.
std::string user_charset();

// Why a text cannot be read as the program's Shift_JIS, and where.
struct EncodingFault {
  enum class Kind {
    kInvalidUtf8,      // the bytes at `offset` are no UTF-8 character
    kNoShiftJis,       // the character at `offset` has no Shift_JIS code
    kInvalidShiftJis,  // the byte at `offset` is no Shift_JIS character nor part of one
    kNul,              // a NUL byte at `offset`, which would end the program's line there
  };
  Kind kind = Kind::kInvalidUtf8;
  size_t offset = 0;        // byte offset into the text
  char32_t code_point = 0;  // kNoShiftJis: the character
  unsigned char byte = 0;   // kInvalidUtf8, kInvalidShiftJis: the first byte that does not fit
};

// The UTF-8 byte order mark, which a UTF-8 file may begin with; it is no character of the text.
inline constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// The length of the UTF-8 character at text[at] (at < text.size()), with its code point in *c, or
// 0 when the bytes there are no well-formed character (strict: no overlong forms, no surrogates,
// nothing above U+10FFFF).
size_t decode_utf8(std::string_view text, size_t at, char32_t* c);

// UTF-8 text (strict, as decode_utf8) as Shift_JIS through CP932; both forms of a code of
// kAmbiguousCodes give that code. Nothing is dropped or replaced: on the first fault returns
// nullopt and fills *fault.
std::optional<std::string> utf8_to_sjis(std::string_view utf8, EncodingFault* fault);

// Shift_JIS text as UTF-8 through CP932, the codes of kAmbiguousCodes in the forms `variants`
// name; a byte without a character becomes U+FFFD.
std::string sjis_file_text_to_utf8(std::string_view sjis, const SjisVariants& variants = {});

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

// The first byte of `text` that the program, reading it as Shift_JIS, would lose: a NUL byte
// (kNul), which ends its line there, or a byte that begins no character and is no second byte of
// one (kInvalidShiftJis: 0x80, 0xA0, 0xFD-0xFF), which it drops; nullopt when there is none. A
// lead byte without a second byte that fits reaches the program and the output as it is.
std::optional<EncodingFault> sjis_fault(std::string_view text);

// The length of the longest start of `sjis`, at most `limit` bytes, that cuts no two-byte
// character in two (a lead byte counts only together with the byte after it).
size_t sjis_whole_prefix(std::string_view sjis, size_t limit);

// The 1-based column, counted in characters, of byte `offset` of the UTF-8 line `line`.
size_t utf8_column(std::string_view line, size_t offset);

// The same for a Shift_JIS line (a lead byte and the byte after it are one character).
size_t sjis_column(std::string_view line, size_t offset);

// "FILE: line L, column C: WHAT" for byte `offset` of line `line_number` (1-based) whose text is
// `line`, in `encoding`.
std::string describe_at(const std::string& file, long line_number, std::string_view line,
                        size_t offset, std::string_view what,
                        FileEncoding encoding = FileEncoding::kUtf8);

// A character as the messages name it: "〜 (U+301C)".
std::string char_name(char32_t c);

// describe_at for a fault in line `line_number`: "invalid UTF-8 (byte 0xFF)", "invalid Shift_JIS
// (byte 0xFF)", "NUL byte (0x00)", "〜 (U+301C) has no Shift_JIS code".
std::string describe_fault(const std::string& file, long line_number, std::string_view line,
                           const EncodingFault& fault, FileEncoding encoding = FileEncoding::kUtf8);

// What the byte order mark at the start of `text` says when it is one of an encoding the
// program does not read (UTF-16 or UTF-32, either byte order), e.g. "UTF-16 byte order mark
// (bytes 0xFF 0xFE, little-endian)"; nullopt for any other start (the UTF-8 mark included).
std::optional<std::string> foreign_byte_order_mark(std::string_view text);

}  // namespace rozu::host
