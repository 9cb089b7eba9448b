/*
 * Converts text between UTF-8 and Shift_JIS, judges from bytes and locale which of the two a text
 * is in, and turns a fault into a message with line and column. The strict decoder underlies the
 * UTF-8 checks: conversion to Shift_JIS validates with it first, so that a later iconv stop can be
 * put down to a character rather than to broken bytes. Faults travel as a kind plus a byte offset,
 * and columns are worked out only when a message is built. Nothing is kept between calls except
 * the process-wide LC_CTYPE, which the charset query changes and leaves at "C".
 */
#include "host/machine/file_encoding.h"

#include <iconv.h>
#include <langinfo.h>

#include <array>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>

#include "host/machine/text_cells.h"

namespace rozu::host {

size_t decode_utf8(std::string_view text, size_t at, char32_t* c) {
  // Plain char may be signed, so bytes are widened through unsigned char before the range tests.
  auto b = [&](size_t i) { return static_cast<unsigned char>(text[at + i]); };
  // Read without a bounds check: the caller must pass at < text.size(). On a 0 return *c is left
  // as it was.
  unsigned char first = b(0);
  size_t length;
  char32_t value;
  char32_t least;
  if (first < 0x80) {
    *c = first;
    return 1;
  } else if (first >= 0xC2 && first <= 0xDF) {
    // 0xC0 and 0xC1 are not accepted as lead bytes because they could only spell values below
    // 0x80. `least` is the smallest value that needs this length.
    length = 2, value = first & 0x1F, least = 0x80;
  } else if (first >= 0xE0 && first <= 0xEF) {
    length = 3, value = first & 0x0F, least = 0x800;
  } else if (first >= 0xF0 && first <= 0xF4) {
    length = 4, value = first & 0x07, least = 0x10000;
  } else {
    return 0;
  }
  // Must come before the loop, which reads the following bytes unchecked.
  if (at + length > text.size()) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((b(i) & 0xC0) != 0x80) return 0;
    value = (value << 6) | (b(i) & 0x3F);
  }
  // Rejects what the bit patterns alone let through: E0 80 80 gives 0, below the least 0x800; ED
  // A0 80 gives the surrogate 0xD800; F4 90 80 80 gives 0x110000.
  if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  *c = value;
  return length;
}

namespace {

// The first fault of `text` as UTF-8, or nullopt when it is well-formed.
std::optional<EncodingFault> utf8_fault(std::string_view text) {
  for (size_t at = 0; at < text.size();) {
    char32_t c = 0;
    size_t n = decode_utf8(text, at, &c);
    if (n == 0) {
      EncodingFault fault;
      fault.kind = EncodingFault::Kind::kInvalidUtf8;
      fault.offset = at;
      fault.byte = static_cast<unsigned char>(text[at]);
      return fault;
    }
    at += n;
  }
  return std::nullopt;
}

class Iconv {
 public:
  Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Iconv() {
    // iconv_open reports failure as (iconv_t)-1, which is no descriptor and must not be closed.
    if (ok()) iconv_close(cd_);
  }
  // The descriptor has one owner; a copy would close it a second time.
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t get() const { return cd_; }

 private:
  iconv_t cd_;
};

}  // namespace

namespace {

// Well-formed UTF-8 through iconv to CP932; nullopt, with the offset of the character CP932
// lacks in *stop, when it stops.
std::optional<std::string> cp932_of(std::string_view utf8, size_t* stop) {
  Iconv cd("CP932", "UTF-8");
  std::string out;
  char* src = const_cast<char*>(utf8.data());
  size_t src_left = utf8.size();
  std::array<char, 512> buf{};
  // Each pass fills at most 512 bytes while iconv advances src and src_left, so longer output
  // takes several passes. Empty input never enters the loop and gives an empty string.
  while (src_left > 0) {
    char* dst = buf.data();
    size_t dst_left = buf.size();
    size_t r =
        cd.ok() ? iconv(cd.get(), &src, &src_left, &dst, &dst_left) : static_cast<size_t>(-1);
    // Appended before the result is tested, because a call that ends with an error may already
    // have written output.
    out.append(buf.data(), static_cast<size_t>(dst - buf.data()));
    // E2BIG only means the buffer is full, so the loop goes on with an empty one. After any other
    // error src points at the input that was not converted, which gives the stop offset.
    if (r == static_cast<size_t>(-1) && (!cd.ok() || errno != E2BIG)) {
      *stop = static_cast<size_t>(src - utf8.data());
      return std::nullopt;
    }
  }
  return out;
}

}  // namespace

std::optional<std::string> utf8_to_sjis(std::string_view utf8, EncodingFault* fault) {
  if (auto bad = utf8_fault(utf8)) {
    *fault = *bad;
    return std::nullopt;
  }
  auto no_shift_jis = [&](size_t at) {
    // The text is well-formed, so what stops the conversion is a character CP932 lacks.
    fault->kind = EncodingFault::Kind::kNoShiftJis;
    fault->offset = at;
    decode_utf8(utf8, at, &fault->code_point);
    return std::nullopt;
  };
  // Stays at the full length when the conversion succeeds, so that a failed round trip is searched
  // for through the whole text; a failed conversion lowers it to where iconv stopped.
  size_t stop = utf8.size();
  std::optional<std::string> out = cp932_of(utf8, &stop);
  // CP932 takes some characters one way only. Those of kAmbiguousCodes are the other reading of
  // their code and come back in the form the run writes; the others (¥ U+00A5 becomes 0x5C, a
  // backslash) have no Shift_JIS code of their own, and taking them would replace them in the
  // files written. The first fault may be one of them.
  if (!out || sjis_to_utf8(*out) != with_cp932_forms(utf8)) {
    // The whole-text comparison tells that something differs but not where, so each character is
    // now converted by itself and the first that does not come back is reported. This opens a
    // converter per character, a cost paid only on this path.
    for (size_t at = 0; at < stop;) {
      char32_t c = 0;
      const size_t n = decode_utf8(utf8, at, &c);
      const std::string_view one = utf8.substr(at, n);
      size_t ignored = 0;
      std::optional<std::string> bytes = cp932_of(one, &ignored);
      if (!bytes || sjis_to_utf8(*bytes) != with_cp932_forms(one)) return no_shift_jis(at);
      at += n;
    }
    // Everything before `stop` came back intact, so the character iconv refused is the first
    // fault.
    if (!out) return no_shift_jis(stop);
  }
  return out;
}

std::string sjis_file_text_to_utf8(std::string_view sjis, const SjisVariants& variants) {
  return with_variants(sjis_to_utf8(std::string(sjis)), variants);
}

bool is_utf8(std::string_view text) { return !utf8_fault(text).has_value(); }

TextKind classify_text(std::string_view text) {
  bool long_sequence = false;
  bool non_ascii = false;
  for (char c : text) {
    auto b = static_cast<unsigned char>(c);
    non_ascii = non_ascii || b >= 0x80;
    // In valid UTF-8 a byte from 0xE0 up can only lead a three- or four-byte character. The bytes
    // C3 BD leave this false and are also valid half-width kana, so they count as Shift_JIS; E3 81
    // 82 sets it and counts as UTF-8.
    long_sequence = long_sequence || b >= 0xE0;
  }
  if (!non_ascii) return TextKind::kAscii;
  // Real Shift_JIS text is valid UTF-8 only by accident: its kana and punctuation (lead bytes
  // 0x81 to 0x83) stand where UTF-8 has continuation bytes, while the UTF-8 of kana and kanji
  // (lead bytes 0xE3 to 0xE9 and two continuation bytes) often happens to pair up as Shift_JIS.
  return is_utf8(text) && (long_sequence || !is_sjis(text)) ? TextKind::kUtf8 : TextKind::kShiftJis;
}

FileEncoding encoding_for(TextKind kind, std::string_view locale_charset) {
  switch (kind) {
    case TextKind::kUtf8:
      return FileEncoding::kUtf8;
    case TextKind::kShiftJis:
      return FileEncoding::kShiftJis;
    case TextKind::kAscii:
      break;
  }
  return is_utf8_charset(locale_charset) ? FileEncoding::kUtf8 : FileEncoding::kShiftJis;
}

bool is_utf8_charset(std::string_view charset) {
  std::string folded;
  for (char c : charset) {
    if (c == '-' || c == '_') continue;
    // Folds ASCII letters by hand, so the result does not depend on the locale: "UTF-8", "utf_8"
    // and "UTF8" all become "utf8".
    folded.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  }
  return folded == "utf8";
}

std::string_view locale_name_codeset(std::string_view locale_name) {
  const size_t dot = locale_name.find('.');
  if (dot == std::string_view::npos) return {};
  std::string_view codeset = locale_name.substr(dot + 1);
  // Without an '@', find gives npos and substr keeps the whole rest.
  return codeset.substr(0, codeset.find('@'));
}

std::string user_charset() {
  std::string charset;
  if (std::setlocale(LC_CTYPE, "") != nullptr) {
    // Copied into a string before LC_CTYPE is reset below, since nl_langinfo answers for the
    // current locale and its buffer may change with the next setlocale.
    charset = nl_langinfo(CODESET);
  } else {
    // The name setlocale looked up: the first of these that is set and not empty.
    std::string_view name;
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
      const char* value = std::getenv(variable);
      if (value != nullptr && *value != '\0') {
        name = value;
        break;
      }
    }
    // A failed setlocale leaves the locale unchanged, so "C" is set explicitly before nl_langinfo
    // is asked for its codeset.
    std::setlocale(LC_CTYPE, "C");
    charset = is_utf8_charset(locale_name_codeset(name)) ? "UTF-8" : nl_langinfo(CODESET);
  }
  std::setlocale(LC_CTYPE, "C");
  return charset;
}

bool is_sjis(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80 || (b >= 0xA1 && b <= 0xDF)) continue;
    if (!is_sjis_lead_byte(b) || i + 1 == text.size() ||
        !is_sjis_trail_byte(static_cast<unsigned char>(text[i + 1]))) {
      return false;
    }
    // Skips the trail byte, which could otherwise be taken for a character of its own, such as
    // 0x5C in 83 5C.
    ++i;
  }
  return true;
}

std::optional<EncodingFault> sjis_fault(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    auto b = static_cast<unsigned char>(text[i]);
    if (is_sjis_lead_byte(b) && i + 1 < text.size() &&
        is_sjis_trail_byte(static_cast<unsigned char>(text[i + 1]))) {
      ++i;
      continue;
    }
    // More lenient than is_sjis: a lead byte without a fitting trail passes, and the byte after it
    // is examined on its own. For 81 00 the fault is therefore the NUL at offset 1.
    if (b != 0 && b != 0x80 && b != 0xA0 && b < 0xFD) continue;
    EncodingFault fault;
    fault.kind = b == 0 ? EncodingFault::Kind::kNul : EncodingFault::Kind::kInvalidShiftJis;
    fault.offset = i;
    fault.byte = b;
    return fault;
  }
  return std::nullopt;
}

size_t sjis_whole_prefix(std::string_view sjis, size_t limit) {
  if (limit > sjis.size()) limit = sjis.size();
  size_t i = 0;
  while (i < limit) {
    size_t width = is_sjis_lead_byte(static_cast<unsigned char>(sjis[i])) ? 2 : 1;
    // A lead byte whose partner lies beyond the limit is left out: for 41 83 5C and limit 2 the
    // result is 1.
    if (i + width > limit) break;
    i += width;
  }
  return i;
}

size_t utf8_column(std::string_view line, size_t offset) {
  size_t column = 1;
  for (size_t i = 0; i < offset && i < line.size(); ++i) {
    // Counts the bytes that are not continuation bytes, one per character, so in C3 A9 61 offset 2
    // is column 2.
    if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80) ++column;
  }
  return column;
}

size_t sjis_column(std::string_view line, size_t offset) {
  size_t column = 1;
  // The column grows once per step while i moves by one or two bytes: in 83 5C 41 offset 2 is
  // column 2.
  for (size_t i = 0; i < offset && i < line.size(); ++column) {
    i += is_sjis_lead_byte(static_cast<unsigned char>(line[i])) ? 2 : 1;
  }
  return column;
}

std::string describe_at(const std::string& file, long line_number, std::string_view line,
                        size_t offset, std::string_view what, FileEncoding encoding) {
  const size_t column =
      encoding == FileEncoding::kUtf8 ? utf8_column(line, offset) : sjis_column(line, offset);
  return file + ": line " + std::to_string(line_number) + ", column " + std::to_string(column) +
         ": " + std::string(what);
}

std::string char_name(char32_t c) {
  // Large enough for eight hex digits: 13 characters and the terminating zero.
  char code[16];
  std::snprintf(code, sizeof code, " (U+%04X)", static_cast<unsigned>(c));
  return utf8_of(c) + code;
}

// fault.offset must count from the start of `line`, not of the whole file, because the column is
// computed from it.
std::string describe_fault(const std::string& file, long line_number, std::string_view line,
                           const EncodingFault& fault, FileEncoding encoding) {
  std::string what;
  char byte[40];
  switch (fault.kind) {
    case EncodingFault::Kind::kInvalidUtf8:
      std::snprintf(byte, sizeof byte, "invalid UTF-8 (byte 0x%02X)", fault.byte);
      what = byte;
      break;
    case EncodingFault::Kind::kInvalidShiftJis:
      std::snprintf(byte, sizeof byte, "invalid Shift_JIS (byte 0x%02X)", fault.byte);
      what = byte;
      break;
    case EncodingFault::Kind::kNul:
      what = "NUL byte (0x00)";
      break;
    case EncodingFault::Kind::kNoShiftJis:
      what = char_name(fault.code_point) + " has no Shift_JIS code";
      break;
  }
  return describe_at(file, line_number, line, fault.offset, what, encoding);
}

std::optional<std::string> foreign_byte_order_mark(std::string_view text) {
  struct Mark {
    // The four-byte marks are given with an explicit length, since a view made from the literal
    // alone would end at its first zero byte and cut FF FE 00 00 down to the UTF-16 mark.
    std::string_view bytes;
    const char* what;
  };
  // Longest first: a UTF-32 little-endian mark begins with the UTF-16 one.
  static constexpr Mark kMarks[] = {
      {{"\xFF\xFE\0\0", 4}, "UTF-32 byte order mark (bytes 0xFF 0xFE 0x00 0x00, little-endian)"},
      {{"\0\0\xFE\xFF", 4}, "UTF-32 byte order mark (bytes 0x00 0x00 0xFE 0xFF, big-endian)"},
      {"\xFF\xFE", "UTF-16 byte order mark (bytes 0xFF 0xFE, little-endian)"},
      {"\xFE\xFF", "UTF-16 byte order mark (bytes 0xFE 0xFF, big-endian)"},
  };
  for (const Mark& mark : kMarks) {
    // starts_with is false for a text shorter than the mark, so no length check is needed.
    if (text.starts_with(mark.bytes)) return std::string(mark.what);
  }
  return std::nullopt;
}

}  // namespace rozu::host
