// Text helpers of the input method: UTF-8 and UTF-32, the kana forms and Shift_JIS encoding.
#pragma once

#include <array>
#include <cstdint>
#include <iconv.h>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace rozu::host {

std::u32string utf8_to_u32(std::string_view text);
// The same appended to `out`.
void append_utf8_to_u32(std::string_view text, std::u32string& out);
std::string u32_to_utf8(std::u32string_view text);
// True when `text` is well-formed UTF-8.
bool valid_utf8(std::string_view text);

// The kana forms of the F6 to F8 keys and of the candidate lists' last entries.
std::u32string to_hiragana(std::u32string_view text);
std::u32string to_katakana(std::u32string_view text);
std::u32string to_halfwidth_katakana(std::u32string_view text);
// ASCII to full-width forms and back (F9, F10); other characters stay.
std::u32string to_fullwidth_ascii(std::u32string_view text);
std::u32string to_halfwidth_ascii(std::u32string_view text);

// The hiragana (or full-width sign) of a half-width kana byte 0xA1 to 0xDF.
char32_t halfwidth_kana_to_hiragana(uint8_t byte);
// `kana` with a voicing mark (U+309B or U+309C) joined, or 0 when it takes none.
char32_t join_voicing_mark(char32_t kana, char32_t mark);

// Shift_JIS (CP932) encoding, one character at a time, cached.
class SjisEncoder {
 public:
  SjisEncoder();
  ~SjisEncoder();
  SjisEncoder(const SjisEncoder&) = delete;
  SjisEncoder& operator=(const SjisEncoder&) = delete;

  // The bytes of `c`; a character CP932 lacks gives the geta mark 〓.
  const std::string& encode(char32_t c);
  std::string encode(std::u32string_view text);

 private:
  std::string convert(char32_t c);

  // Bytes found so far: characters of the basic plane in pages of 256, the rest in a map.
  struct Page {
    std::array<std::string, 256> bytes;
    std::array<bool, 256> known{};
  };
  iconv_t cd_;
  std::array<std::unique_ptr<Page>, 256> pages_;
  std::unordered_map<char32_t, std::string> cache_;
};

}  // namespace rozu::host
