// libkkc's own decoder over the same model, as the reference our decoder is
// checked and timed against (tests and benchmark only).
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/decoder/decoder.h"

namespace rozu::host::decoder {

class KkcOracle {
 public:
  // Loads libkkc's "sorted3" model; nothing, with `error` set, on failure.
  static std::unique_ptr<KkcOracle> open(std::string& error);
  ~KkcOracle();
  KkcOracle(const KkcOracle&) = delete;
  KkcOracle& operator=(const KkcOracle&) = delete;

  // kkc_decoder_decode's paths, as our Path values.
  std::vector<Path> decode(std::string_view reading, int nbest,
                           std::span<const int> constraint = {});

 private:
  KkcOracle() = default;
  void* model_ = nullptr;    // KkcLanguageModel*
  void* decoder_ = nullptr;  // KkcDecoder*
};

}  // namespace rozu::host::decoder
