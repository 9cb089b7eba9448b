// Shift_JIS (CP932) encoding of Unicode text, one character at a time, cached.
#pragma once

#include <iconv.h>

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace rozu::host {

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
