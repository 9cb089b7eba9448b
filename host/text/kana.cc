#include "host/text/kana.h"

namespace rozu::host {
namespace {

// Full-width katakana (and signs) of the half-width kana 0xA1 to 0xDF.
constexpr std::u32string_view kHalfwidthKana =
    U"。「」、・ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホ"
    U"マミムメモヤユヨラリルレロワン゛゜";
constexpr char32_t kVoicedMark = U'゛';
constexpr char32_t kSemiVoicedMark = U'゜';
// Kana that take the voicing mark (their voiced form is the next code point), and the
// semi-voiced ones (two code points on).
constexpr std::u32string_view kVoiceable =
    U"かきくけこさしすせそたちつてとはひふへほカキクケコサシスセソタチツテトハヒフヘホ";
constexpr std::u32string_view kSemiVoiceable = U"はひふへほハヒフヘホ";
constexpr std::u32string_view kVoicedKatakana = U"ガギグゲゴザジズゼゾダヂヅデドバビブベボ";
constexpr std::u32string_view kSemiVoicedKatakana = U"パピプペポ";

bool is_hiragana(char32_t c) { return c >= U'ぁ' && c <= U'ゖ'; }
bool is_katakana(char32_t c) { return c >= U'ァ' && c <= U'ヶ'; }

}  // namespace

std::u32string to_hiragana(std::u32string_view text) {
  std::u32string out(text);
  for (char32_t& c : out) {
    // The two blocks run in the same order 0x60 apart: ァ (U+30A1) becomes ぁ (U+3041). The mark ー
    // lies past ヶ and stays.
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

std::u32string to_halfwidth_katakana(std::u32string_view text) {
  std::u32string out;
  for (char32_t c : to_katakana(text)) {
    char32_t mark = 0;
    char32_t base = c;
    // ヴ (U+30F4) is not next to ウ (U+30A6), so subtracting 1 would not reach its base.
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
      // Kana without a half-width form stay full-width; ゐ comes out as ヰ, since the loop reads the
      // katakana copy.
      out.push_back(c);
      continue;
    }
    // ガ has its base カ at index 21, giving U+FF76, and the mark follows as a second code point.
    out.push_back(static_cast<char32_t>(U'｡' + at));
    if (mark != 0) out.push_back(mark);
  }
  return out;
}

std::u32string to_fullwidth_ascii(std::u32string_view text) {
  std::u32string out;
  for (char32_t c : text) {
    if (c == U' ') {
      out.push_back(U'　');
    } else if (c > 0x20 && c < 0x7F) {
      // 'A' (0x41) becomes U+FF21. The space is handled apart because its wide form, U+3000, is
      // not at this distance.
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

char32_t halfwidth_kana_to_hiragana(uint8_t byte) {
  if (byte < 0xA1 || byte > 0xDF) return 0;
  char32_t c = kHalfwidthKana[static_cast<size_t>(byte - 0xA1)];
  return is_katakana(c) ? c - 0x60 : c;
}

char32_t join_voicing_mark(char32_t kana, char32_t mark) {
  if (mark == kVoicedMark) {
    // う + 1 is the small ぇ, not a voiced form, so う and ウ need their own cases.
    if (kana == U'う') return U'ゔ';
    if (kana == U'ウ') return U'ヴ';
    if (kVoiceable.find(kana) != std::u32string_view::npos) return kana + 1;
  } else if (mark == kSemiVoicedMark) {
    if (kSemiVoiceable.find(kana) != std::u32string_view::npos) return kana + 2;
  }
  return 0;
}

}  // namespace rozu::host
