// UTF-8 and UTF-32 text, for the dictionaries, the decoders, the readers of their data and the
// input method alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rozu::host {

// Appends the UTF-8 bytes of the code point `c`.
inline void append_utf8(std::string& out, std::uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// A code point other than NUL, up to U+10FFFF and no surrogate.
inline bool valid_code_point(std::uint32_t c) {
  return c != 0 && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

// The code point of strict UTF-8 at s[i] (no overlong forms, surrogates or NUL), advancing i;
// nothing, with i unchanged, when the bytes there are not that.
inline std::optional<std::uint32_t> next_utf8(std::string_view s, std::size_t& i) {
  if (i >= s.size()) return std::nullopt;
  const auto b = static_cast<unsigned char>(s[i]);
  std::size_t n;
  std::uint32_t c;
  if (b < 0x80) {
    n = 1;
    c = b;
  } else if (b >= 0xC2 && b < 0xE0) {
    n = 2;
    c = b & 0x1Fu;
  } else if (b >= 0xE0 && b < 0xF0) {
    n = 3;
    c = b & 0x0Fu;
  } else if (b >= 0xF0 && b < 0xF5) {
    n = 4;
    c = b & 0x07u;
  } else {
    return std::nullopt;
  }
  if (n > s.size() - i) return std::nullopt;
  for (std::size_t k = 1; k < n; ++k) {
    const auto t = static_cast<unsigned char>(s[i + k]);
    if ((t & 0xC0) != 0x80) return std::nullopt;
    c = c << 6 | (t & 0x3Fu);
  }
  static constexpr std::uint32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < kLeast[n] || !valid_code_point(c)) return std::nullopt;
  i += n;
  return c;
}

// How many code points UTF-8 text holds (the bytes that do not continue a character).
inline std::size_t utf8_length(std::string_view s) {
  std::size_t n = 0;
  for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

// The last n code points of UTF-8 text, or all of it when it holds fewer.
inline std::string_view utf8_tail(std::string_view s, std::size_t n) {
  std::size_t start = s.size();
  for (std::size_t seen = 0; start > 0 && seen < n;) {
    --start;
    seen += (static_cast<unsigned char>(s[start]) & 0xC0) != 0x80;
  }
  return s.substr(start);
}

// True when `text` is well-formed UTF-8 (NUL bytes allowed).
bool valid_utf8(std::string_view text);

// UTF-8 text as code points, and back. Meant for well-formed text: other bytes give some code
// point each, without an error.
std::u32string utf8_to_u32(std::string_view text);
// The same appended to `out`.
void append_utf8_to_u32(std::string_view text, std::u32string& out);
std::string u32_to_utf8(std::u32string_view text);

}  // namespace rozu::host
