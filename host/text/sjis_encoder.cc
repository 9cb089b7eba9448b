/*
 * Turns Unicode text into CP932 bytes through iconv, converting a character once per encoder and
 * answering repeats from its cache. A character that cannot be converted is cached as the geta
 * mark.
 */
#include "host/text/sjis_encoder.h"

#include "host/text/utf8.h"

namespace rozu::host {

// If the converter cannot be opened, encoding still works but gives the geta mark for every
// character.
SjisEncoder::SjisEncoder() : cd_(iconv_open("CP932", "UTF-8")) {}

SjisEncoder::~SjisEncoder() {
  if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
}

// The returned reference stays valid for the encoder's life: pages are not replaced, and an
// unordered_map keeps its elements in place when it grows. U+3042 is slot 0x42 of page 0x30.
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
    // Puts the shared descriptor back in its initial state, so an earlier failed conversion cannot
    // affect this one.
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
  out.reserve(text.size() * 2);
  for (char32_t c : text) out += encode(c);
  return out;
}

}  // namespace rozu::host
