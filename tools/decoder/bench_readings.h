// Readings for the agreement tests and the benchmarks: a benchmark file's sentences in
// hiragana, readings made up from the model, and substrings of them picked with a seed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rozu::host::decoder {

class LanguageModel;

// Katakana (U+30A1 to U+30F6) turned into hiragana; everything else kept.
std::string katakana_to_hiragana(std::string_view text);

// The "reading" field of every line of a JSON-lines file, in hiragana;
// nothing when the file cannot be read.
std::optional<std::vector<std::string>> load_bench_readings(const std::string& path);

// `count` readings made up from the model: word sequences drawn from its bigrams (after <s>
// each next word with its probability, and now and then any of them alike, so that rare words
// come in too), their readings run together, from a few characters to about a hundred as
// typed sentences go. The same for the same model and seed.
std::vector<std::string> generate_readings(const LanguageModel& model, std::size_t count,
                                           std::uint32_t seed);

// `count` substrings of the readings, 1 to `max_chars` characters long, at
// places chosen by a generator seeded with `seed` (the same on every machine).
std::vector<std::string> pick_substrings(const std::vector<std::string>& readings,
                                         std::size_t count, std::size_t max_chars,
                                         std::uint32_t seed);

}  // namespace rozu::host::decoder
