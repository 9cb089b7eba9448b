// Readings for the decoder's agreement test and benchmark: the benchmark
// file's sentences in hiragana, and substrings of them picked with a seed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rozu::host::decoder {

// Katakana (U+30A1 to U+30F6) turned into hiragana; everything else kept.
std::string katakana_to_hiragana(std::string_view text);

// The "reading" field of every line of a JSON-lines file, in hiragana;
// nothing when the file cannot be read.
std::optional<std::vector<std::string>> load_bench_readings(const std::string& path);

// `count` substrings of the readings, 1 to `max_chars` characters long, at
// places chosen by a generator seeded with `seed` (the same on every machine).
std::vector<std::string> pick_substrings(const std::vector<std::string>& readings,
                                         std::size_t count, std::size_t max_chars,
                                         std::uint32_t seed);

}  // namespace rozu::host::decoder
