/*
 * Converts text between UTF-8, UTF-32 and CP932, and between the kana and ASCII forms. The kana
 * functions rest on Unicode's layout, where related characters lie a fixed distance apart, and on
 * one table in half-width code order that serves both directions. The encoder remembers each
 * character's bytes, so iconv runs once per distinct character.
 */
#include "host/ime/text.h"

#include <array>

namespace rozu::host {
namespace {

// Full-width katakana (and signs) of the half-width kana 0xA1 to 0xDF.
constexpr std::u32string_view kHalfwidthKana =
    U"。「」、・ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワン゛゜";
constexpr char32_t kVoicedMark = U'゛';
constexpr char32_t kSemiVoicedMark = U'゜';
// Kana that take the voicing mark (their voiced form is the next code point), and the
// semi-voiced ones (two code points on).
constexpr std::u32string_view kVoiceable = U"かきくけこさしすせそたちつてとはひふへほカキクケコサシスセソタチツテトハヒフヘホ";
constexpr std::u32string_view kSemiVoiceable = U"はひふへほハヒフヘホ";
// ヴ is absent because its base ウ is not the code point before it; to_halfwidth_katakana handles it
// separately.
constexpr std::u32string_view kVoicedKatakana = U"ガギグゲゴザジズゼゾダヂヅデドバビブベボ";
constexpr std::u32string_view kSemiVoicedKatakana = U"パピプペポ";

// This range and the katakana one below run in parallel, 0x60 apart. Characters outside them, such
// as ー, pass through the kana conversions unchanged.
bool is_hiragana(char32_t c) { return c >= U'ぁ' && c <= U'ゖ'; }
bool is_katakana(char32_t c) { return c >= U'ァ' && c <= U'ヶ'; }

}  // namespace

std::u32string utf8_to_u32(std::string_view text) {
  std::u32string out;
  append_utf8_to_u32(text, out);
  return out;
}

// Decodes without validating; valid_utf8 is the check for that. The lead byte alone sets the
// length, and a sequence cut off by the end of the text yields a code point from the bytes
// present. E3 81 82 builds 0x3, 0xC1, then 0x3042 (あ).
void append_utf8_to_u32(std::string_view text, std::u32string& out) {
  for (size_t i = 0; i < text.size();) {
    auto b = static_cast<unsigned char>(text[i]);
    int extra = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
    char32_t c = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
    ++i;
    for (int k = 0; k < extra && i < text.size(); ++k, ++i) {
      c = (c << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
    }
    out.push_back(c);
  }
}

std::string u32_to_utf8(std::u32string_view text) {
  std::string out;
  for (char32_t c : text) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

bool valid_utf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    auto b = static_cast<unsigned char>(text[i]);
    int extra = 0;
    if (b < 0x80) {
      extra = 0;
    } else if (b >= 0xC2 && b < 0xE0) {
      extra = 1;
    } else if (b >= 0xE0 && b < 0xF0) {
      extra = 2;
    } else if (b >= 0xF0 && b < 0xF5) {
      extra = 3;
    } else {
      return false;
    }
    ++i;
    // The second byte's range where the lead alone allows overlong forms (E0, F0), surrogates
    // (ED) or code points past U+10FFFF (F4).
    unsigned char low = 0x80, high = 0xBF;
    if (b == 0xE0) low = 0xA0;
    if (b == 0xED) high = 0x9F;
    if (b == 0xF0) low = 0x90;
    if (b == 0xF4) high = 0x8F;
    if (extra > 0 && (i >= text.size() || static_cast<unsigned char>(text[i]) < low ||
                      static_cast<unsigned char>(text[i]) > high)) {
      return false;
    }
    for (int k = 0; k < extra; ++k, ++i) {
      if (i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return false;
    }
  }
  return true;
}

std::u32string to_hiragana(std::u32string_view text) {
  std::u32string out(text);
  for (char32_t& c : out) {
    if (is_katakana(c)) c -= 0x60;
  }
  return out;
}

std::u32string to_katakana(std::u32string_view text) {
  std::u32string out(text);
  for (char32_t& c : out) {
    if (is_hiragana(c)) c += 0x60;
  }
  return out;
}

// Works on katakana, so hiragana is converted first. A voiced kana becomes its base and a separate
// mark, which can make the result longer: が becomes ガ, then カ at table index 21, giving U+FF76 and
// ﾞ.
std::u32string to_halfwidth_katakana(std::u32string_view text) {
  std::u32string out;
  for (char32_t c : to_katakana(text)) {
    char32_t mark = 0;
    char32_t base = c;
    if (c == U'ヴ') {
      base = U'ウ';
      mark = U'ﾞ';
    } else if (kSemiVoicedKatakana.find(c) != std::u32string_view::npos) {
      base = c - 2;
      mark = U'ﾟ';
    } else if (kVoicedKatakana.find(c) != std::u32string_view::npos) {
      base = c - 1;
      mark = U'ﾞ';
    }
    size_t at = kHalfwidthKana.find(base);
    if (at == std::u32string_view::npos) {
      // Characters with no half-width form stay full-width, but as katakana: ゐ comes out as ヰ.
      out.push_back(c);
      continue;
    }
    out.push_back(static_cast<char32_t>(U'｡' + at));
    if (mark != 0) out.push_back(mark);
  }
  return out;
}

std::u32string to_fullwidth_ascii(std::u32string_view text) {
  std::u32string out;
  for (char32_t c : text) {
    // The ideographic space is U+3000, outside the block that lies 0xFEE0 above ASCII, so it needs
    // its own case; 'A' (0x41) becomes U+FF21.
    if (c == U' ') {
      out.push_back(U'　');
    } else if (c > 0x20 && c < 0x7F) {
      out.push_back(c + 0xFEE0);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::u32string to_halfwidth_ascii(std::u32string_view text) {
  std::u32string out;
  for (char32_t c : text) {
    if (c == U'　') {
      out.push_back(U' ');
    } else if (c > 0xFF00 && c < 0xFF5F) {
      out.push_back(c - 0xFEE0);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// Returns 0 for a byte outside the half-width kana. 0xB1 is index 16, ア, and gives あ; signs and ー
// come back as they stand in the table.
char32_t halfwidth_kana_to_hiragana(uint8_t byte) {
  if (byte < 0xA1 || byte > 0xDF) return 0;
  char32_t c = kHalfwidthKana[static_cast<size_t>(byte - 0xA1)];
  return is_katakana(c) ? c - 0x60 : c;
}

// Returns 0 when the two do not combine, leaving the caller to keep them apart. The mark must be
// the full-width one, as halfwidth_kana_to_hiragana gives for 0xDE and 0xDF. か with ゛ is one code
// point on, が; は with ゜ is two on, ぱ.
char32_t join_voicing_mark(char32_t kana, char32_t mark) {
  if (mark == kVoicedMark) {
    if (kana == U'う') return U'ゔ';
    if (kana == U'ウ') return U'ヴ';
    if (kVoiceable.find(kana) != std::u32string_view::npos) return kana + 1;
  } else if (mark == kSemiVoicedMark) {
    if (kSemiVoiceable.find(kana) != std::u32string_view::npos) return kana + 2;
  }
  return 0;
}

// A failed open leaves the descriptor at -1; the encoder still works, but gives 〓 for every
// character.
SjisEncoder::SjisEncoder() : cd_(iconv_open("CP932", "UTF-8")) {}

SjisEncoder::~SjisEncoder() {
  if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
}

// Characters below 0x10000 are cached in pages of 256, made on first use: U+3042 is slot 0x42 of
// page 0x30. `known` marks the filled slots, and a character that came out as 〓 is remembered too.
const std::string& SjisEncoder::encode(char32_t c) {
  if (c < 0x10000) {
    std::unique_ptr<Page>& page = pages_[c >> 8];
    if (page == nullptr) page = std::make_unique<Page>();
    const size_t at = c & 0xFF;
    if (!page->known[at]) {
      page->bytes[at] = convert(c);
      page->known[at] = true;
    }
    return page->bytes[at];
  }
  auto it = cache_.find(c);
  if (it != cache_.end()) return it->second;
  return cache_.emplace(c, convert(c)).first->second;
}

std::string SjisEncoder::convert(char32_t c) {
  std::string in = u32_to_utf8(std::u32string_view(&c, 1));
  std::array<char, 8> buf{};
  char* src = in.data();
  size_t src_left = in.size();
  char* dst = buf.data();
  size_t dst_left = buf.size();
  std::string out;
  if (cd_ != reinterpret_cast<iconv_t>(-1)) {
    // Returns the descriptor to its initial state, so an earlier failed conversion cannot affect
    // this one.
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd_, &src, &src_left, &dst, &dst_left) != static_cast<size_t>(-1)) {
      out.assign(buf.data(), buf.size() - dst_left);
    }
  }
  if (out.empty()) out = "\x81\xAC";  // 〓
  return out;
}

std::string SjisEncoder::encode(std::u32string_view text) {
  std::string out;
  // CP932 needs at most two bytes a character, so the string does not have to grow again.
  out.reserve(text.size() * 2);
  for (char32_t c : text) out += encode(c);
  return out;
}

}  // namespace rozu::host
