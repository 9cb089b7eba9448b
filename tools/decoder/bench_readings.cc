#include "tools/decoder/bench_readings.h"

#include <algorithm>
#include <cmath>
#include <fstream>

#include "host/decoder/language_model.h"
#include "host/text/kana.h"
#include "host/text/utf8.h"

namespace rozu::host::decoder {
namespace {

// The JSON string value of `field` in one line, escapes resolved.
std::optional<std::string> string_field(std::string_view line, std::string_view field) {
  std::string key(1, '"');
  key += field;
  key += '"';
  auto at = line.find(key);
  if (at == std::string_view::npos) return std::nullopt;
  at = line.find('"', line.find(':', at + key.size()));
  if (at == std::string_view::npos) return std::nullopt;
  std::string value;
  for (std::size_t i = at + 1; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '"') return value;
    if (c != '\\' || i + 1 >= line.size()) {
      value += c;
      continue;
    }
    const char e = line[++i];
    switch (e) {
      case 'n':
        value += '\n';
        break;
      case 't':
        value += '\t';
        break;
      case 'u':
        if (i + 4 < line.size()) {
          append_utf8(value, static_cast<std::uint32_t>(
                                 std::stoul(std::string(line.substr(i + 1, 4)), nullptr, 16)));
          i += 4;
        }
        break;
      default:
        value += e;
        break;
    }
  }
  return std::nullopt;
}

// xorshift32: a fixed sequence, independent of the standard library.
class Generator {
 public:
  explicit Generator(std::uint32_t seed) : state_(seed != 0 ? seed : 1) {}
  // A number below `bound` (which is not 0).
  std::size_t below(std::size_t bound) {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<std::size_t>(state_ % bound);
  }
  // A number in [0, 1).
  double unit() { return static_cast<double>(below(1u << 24)) / static_cast<double>(1u << 24); }

 private:
  std::uint32_t state_;
};

// A successor of `previous` drawn from the model: by probability, or one in eight times any of
// them alike; eos() when there is none.
std::uint32_t draw_successor(const LanguageModel& model, std::uint32_t previous,
                             const std::vector<double>& probability, Generator& generator) {
  const LanguageModel::Successors s = model.bigram_successors(previous);
  if (s.next.empty()) return model.eos();
  if (generator.below(8) == 0) return s.next[generator.below(s.next.size())];
  double total = 0;
  for (const BigramValue& v : s.values) total += probability[v.cost];
  double at = generator.unit() * total;
  for (std::size_t i = 0; i < s.next.size(); ++i) {
    at -= probability[s.values[i].cost];
    if (at < 0) return s.next[i];
  }
  return s.next.back();
}

}  // namespace

std::string katakana_to_hiragana(std::string_view text) {
  return u32_to_utf8(to_hiragana(utf8_to_u32(text)));
}

std::optional<std::vector<std::string>> load_bench_readings(const std::string& path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  std::vector<std::string> readings;
  for (std::string line; std::getline(in, line);) {
    if (auto reading = string_field(line, "reading"))
      readings.push_back(katakana_to_hiragana(*reading));
  }
  return readings;
}

std::vector<std::string> generate_readings(const LanguageModel& model, std::size_t count,
                                           std::uint32_t seed) {
  // The probability of every encoded cost, once.
  std::vector<double> probability(65536);
  for (std::size_t q = 0; q < probability.size(); ++q)
    probability[q] = std::pow(10.0, model.decoded_cost(static_cast<std::uint16_t>(q)));
  Generator generator(seed);
  std::vector<std::string> out;
  // (A model whose sentences give no readings gives fewer.)
  for (std::size_t tries = 0; out.size() < count && tries < 4 * count + 16; ++tries) {
    // Mostly short sentences, one in four up to three times longer.
    std::size_t target = 3 + generator.below(30);
    if (generator.below(4) == 0) target += generator.below(70);
    std::string reading;
    std::size_t chars = 0;
    std::uint32_t previous = model.bos();
    for (int step = 0; chars < target && step < 400; ++step) {
      const std::uint32_t word = draw_successor(model, previous, probability, generator);
      const std::string part = word == model.eos() ? std::string() : model.reading(word);
      if (part.empty()) {
        // The end of a sentence, or a word nobody can type: the next sentence goes on.
        previous = model.bos();
        continue;
      }
      reading += part;
      chars += utf8_length(part);
      previous = word;
    }
    if (!reading.empty()) out.push_back(std::move(reading));
  }
  return out;
}

std::vector<std::string> pick_substrings(const std::vector<std::string>& readings,
                                         std::size_t count, std::size_t max_chars,
                                         std::uint32_t seed) {
  std::vector<std::u32string> texts;
  for (const auto& r : readings) {
    if (!r.empty()) texts.push_back(utf8_to_u32(r));
  }
  std::vector<std::string> out;
  if (texts.empty() || max_chars == 0) return out;
  Generator generator(seed);
  while (out.size() < count) {
    const auto& t = texts[generator.below(texts.size())];
    const std::size_t length = 1 + generator.below(std::min(max_chars, t.size()));
    const std::size_t from = generator.below(t.size() - length + 1);
    std::string s;
    for (std::size_t k = from; k < from + length; ++k) append_utf8(s, t[k]);
    out.push_back(std::move(s));
  }
  return out;
}

}  // namespace rozu::host::decoder
