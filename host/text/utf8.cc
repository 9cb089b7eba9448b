/*
 * Converts whole texts between UTF-8 and code points, with a strict check kept apart from a
 * lenient decoder that does not report errors.
 */
#include "host/text/utf8.h"

namespace rozu::host {

bool valid_utf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    // next_utf8 refuses NUL, so it is stepped over here.
    if (text[i] == '\0') {
      ++i;
    } else if (!next_utf8(text, i)) {
      return false;
    }
  }
  return true;
}

std::u32string utf8_to_u32(std::string_view text) {
  std::u32string out;
  append_utf8_to_u32(text, out);
  return out;
}

void append_utf8_to_u32(std::string_view text, std::u32string& out) {
  for (size_t i = 0; i < text.size();) {
    auto b = static_cast<unsigned char>(text[i]);
    // The lead byte alone sets the length: E3 81 82 takes two more bytes and gives U+3042.
    int extra = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
    char32_t c = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
    ++i;
    // A sequence cut off by the end of the text yields the bits read so far.
    for (int k = 0; k < extra && i < text.size(); ++k, ++i) {
      c = (c << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
    }
    out.push_back(c);
  }
}

std::string u32_to_utf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) append_utf8(out, c);
  return out;
}

}  // namespace rozu::host
