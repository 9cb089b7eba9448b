// The readings the agreement tests run on, the decoder's and the converters' alike: those
// written by hand in readings.txt beside this file, and readings made up from the model with a
// fixed seed. Nothing from outside the checkout.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "host/decoder/language_model.h"
#include "tools/decoder/bench_readings.h"

namespace rozu::host::decoder {

inline constexpr const char* kHandReadings = ROZU_SOURCE_DIR "/tests/host/decoder/readings.txt";
inline constexpr std::size_t kGeneratedReadings = 100;
inline constexpr std::uint32_t kGeneratedSeed = 2024;

// The lines of readings.txt but its comments; empty when it cannot be read.
inline std::vector<std::string> hand_readings() {
  std::vector<std::string> readings;
  std::ifstream in(kHandReadings);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line[0] != '#') readings.push_back(line);
  }
  return readings;
}

inline std::vector<std::string> generated_readings(const LanguageModel& model) {
  return generate_readings(model, kGeneratedReadings, kGeneratedSeed);
}

}  // namespace rozu::host::decoder
