// Reader for SKK dictionaries such as SKK-JISYO.L (EUC-JP): the okuri-nasi
// section, looked up in place by binary search over the mapped file.
#pragma once

#include <iconv.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/store/mapped_file.h"

namespace rozu::host::decoder {

inline constexpr const char* kDefaultSkkDictionary = "/usr/share/skk/SKK-JISYO.L";

class SkkDictionary {
 public:
  // Maps the dictionary at `path`; nothing, with `error` set, when it cannot
  // be read or has no okuri-nasi section.
  static std::unique_ptr<SkkDictionary> open(const std::string& path, std::string& error);
  ~SkkDictionary();
  SkkDictionary(const SkkDictionary&) = delete;
  SkkDictionary& operator=(const SkkDictionary&) = delete;

  // The candidates for `reading` (hiragana, UTF-8) in the dictionary's order,
  // as UTF-8, annotations removed and (concat "...") evaluated; other Lisp
  // expressions and candidates that do not convert are left out. Empty when
  // the reading is not in the dictionary. Not thread-safe (shared converters).
  std::vector<std::string> candidates(std::string_view reading) const;

 private:
  SkkDictionary() = default;
  std::string_view find_line(std::string_view key) const;

  store::MappedFile file_;
  std::string_view section_;  // the okuri-nasi lines
  iconv_t to_euc_ = reinterpret_cast<iconv_t>(-1);
  iconv_t from_euc_ = reinterpret_cast<iconv_t>(-1);
};

// One dictionary candidate field (between slashes) as text: the annotation
// after ';' dropped, (concat "...") with its octal escapes evaluated; empty
// for any other Lisp expression. Works on bytes, so either encoding.
std::string skk_candidate_text(std::string_view field);

}  // namespace rozu::host::decoder
