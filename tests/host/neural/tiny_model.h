// The tiny random XLM-R of fixtures/tiny-xlmr (tools/neural/make_fixture.py) and the values
// transformers computed for it (expected.json).
#pragma once

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

namespace rozu::host::neural::testing {

inline std::string tiny_model_folder() {
  return std::string(ROZU_SOURCE_DIR) + "/tests/host/neural/fixtures/tiny-xlmr";
}

inline const nlohmann::json& tiny_model_expected() {
  static const nlohmann::json expected = [] {
    std::ifstream in(tiny_model_folder() + "/expected.json");
    return nlohmann::json::parse(std::string(std::istreambuf_iterator<char>(in), {}));
  }();
  return expected;
}

// The tolerance of a value transformers computed: 1e-4 relative, and as much absolute near 0.
inline double near(double expected) { return 1e-4 * std::max(1.0, std::abs(expected)); }

inline std::string read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void write_bytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace rozu::host::neural::testing
