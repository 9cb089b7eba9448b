#include "host/machine/text_cells.h"

#include <iconv.h>

#include <array>
#include <cerrno>

#include "host/machine/graphic_chars.h"

namespace rozu::host {

namespace {

constexpr int kJisRows = 94;
constexpr char kGetaMark[] = "\u3013";  // 〓, shown for a code without a character
constexpr char kReplacement[] = "\uFFFD";

// The two Shift_JIS bytes of JIS code row:cell (both 0x21-0x7E).
std::array<char, 2> jis_to_sjis_bytes(int row, int cell) {
  int lead = ((row - 0x21) >> 1) + 0x81;
  if (lead > 0x9F) lead += 0x40;
  int trail;
  if ((row & 1) != 0) {
    trail = cell + 0x1F;
    if (trail >= 0x7F) ++trail;
  } else {
    trail = cell + 0x7E;
  }
  return {static_cast<char>(lead), static_cast<char>(trail)};
}

// Converts `in` from CP932 to UTF-8; bytes without a character become U+FFFD.
std::string cp932_to_utf8(iconv_t cd, const std::string& in) {
  std::string out;
  std::array<char, 256> buf{};
  char* src = const_cast<char*>(in.data());
  size_t src_left = in.size();
  while (src_left > 0) {
    char* dst = buf.data();
    size_t dst_left = buf.size();
    size_t r = iconv(cd, &src, &src_left, &dst, &dst_left);
    out.append(buf.data(), static_cast<size_t>(dst - buf.data()));
    if (r == static_cast<size_t>(-1)) {
      if (errno == E2BIG) continue;
      // EILSEQ or an incomplete character at the end: one replacement, skip one byte.
      out += kReplacement;
      ++src;
      --src_left;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  return out;
}

// Decodes one UTF-8 character at the start of s (well-formed input assumed).
char32_t first_code_point(const std::string& s) {
  auto b = [&](size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(s[i])); };
  if (s.empty()) return 0;
  if (b(0) < 0x80) return b(0);
  if (b(0) < 0xE0 && s.size() >= 2) return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
  if (b(0) < 0xF0 && s.size() >= 3) {
    return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
  }
  if (s.size() >= 4) {
    return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
  }
  return 0;
}

// Every JIS X 0208 code (with the NEC rows) as UTF-8, built once through iconv.
struct JisTable {
  std::array<std::string, kJisRows * kJisRows> text;
  std::array<bool, kJisRows * kJisRows> narrow{};

  JisTable() {
    iconv_t cd = iconv_open("UTF-8", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1)) return;
    for (int row = 0; row < kJisRows; ++row) {
      for (int cell = 0; cell < kJisRows; ++cell) {
        auto bytes = jis_to_sjis_bytes(row + 0x21, cell + 0x21);
        std::string utf8 = cp932_to_utf8(cd, std::string(bytes.data(), bytes.size()));
        if (utf8.empty() || utf8.find(kReplacement) != std::string::npos) continue;
        int i = row * kJisRows + cell;
        narrow[static_cast<size_t>(i)] = !is_wide_char(first_code_point(utf8));
        text[static_cast<size_t>(i)] = std::move(utf8);
      }
    }
    iconv_close(cd);
  }
};

const JisTable& jis_table() {
  static const JisTable table;
  return table;
}

// Index into JisTable of a JIS code, or -1 outside rows and cells 0x21-0x7E.
int jis_index(uint16_t jis) {
  int row = jis >> 8;
  int cell = jis & 0xFF;
  if (row < 0x21 || row > 0x7E || cell < 0x21 || cell > 0x7E) return -1;
  return (row - 0x21) * kJisRows + (cell - 0x21);
}

CellGlyph single_glyph(uint8_t b) {
  CellGlyph g;
  char32_t c = U' ';
  if (b >= 0x20 && b <= 0x7E) {
    c = b;
  } else if (b >= 0xA1 && b <= 0xDF) {
    c = U'\uFF61' + (b - 0xA1);
  } else if (b >= 0x80 && b <= 0x9F) {
    c = kGraphicChars80[b - 0x80];
  } else if (b >= 0xE0) {
    c = kGraphicCharsE0[b - 0xE0];
  }
  g.text = utf8_of(c);
  g.wide = is_wide_char(c);
  return g;
}

}  // namespace

std::string utf8_of(char32_t c) {
  std::string s;
  auto put = [&](char32_t v) { s += static_cast<char>(v); };
  if (c < 0x80) {
    put(c);
  } else if (c < 0x800) {
    put(0xC0 | (c >> 6));
    put(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    put(0xE0 | (c >> 12));
    put(0x80 | ((c >> 6) & 0x3F));
    put(0x80 | (c & 0x3F));
  } else {
    put(0xF0 | (c >> 18));
    put(0x80 | ((c >> 12) & 0x3F));
    put(0x80 | ((c >> 6) & 0x3F));
    put(0x80 | (c & 0x3F));
  }
  return s;
}

bool is_wide_char(char32_t c) {
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) ||
         (c >= 0x3041 && c <= 0x33FF) || (c >= 0x3400 && c <= 0x4DBF) ||
         (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
         (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
         (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

CellGlyph decode_cell(uint16_t word) {
  uint8_t low = static_cast<uint8_t>(word);
  uint8_t high = static_cast<uint8_t>(word >> 8);
  if (high == 0) return single_glyph(low);
  CellGlyph g;
  if ((high & 0x80) != 0 || (low & 0x80) != 0) {
    // Right half: window writer (left | 0x8000) or screen writer (left | 0x0080).
    g.kind = CellGlyph::Kind::kWideRight;
    return g;
  }
  // Left half: low byte = JIS row - 0x20, high byte = JIS cell.
  g.kind = CellGlyph::Kind::kWideLeft;
  uint16_t jis = static_cast<uint16_t>(((low + 0x20) << 8) | high);
  int i = jis_index(jis);
  const JisTable& table = jis_table();
  if (i < 0 || table.text[static_cast<size_t>(i)].empty()) {
    g.text = kGetaMark;
  } else {
    g.text = table.text[static_cast<size_t>(i)];
    g.narrow = table.narrow[static_cast<size_t>(i)];
  }
  return g;
}

std::string jis_to_utf8(uint16_t jis) {
  int i = jis_index(jis);
  return i < 0 ? std::string() : jis_table().text[static_cast<size_t>(i)];
}

std::string sjis_to_utf8(const std::string& sjis) {
  iconv_t cd = iconv_open("UTF-8", "CP932");
  if (cd == reinterpret_cast<iconv_t>(-1)) return sjis;
  std::string out = cp932_to_utf8(cd, sjis);
  iconv_close(cd);
  return out;
}

}  // namespace rozu::host
