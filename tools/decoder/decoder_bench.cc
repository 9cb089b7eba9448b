// decoder_bench: our decoder against libkkc's over a benchmark file's readings (or readings
// made up from the model). Prints agreement of the first paths, sentences per second for both,
// start-up time (model open + first decode, without and with the derived-index cache) and peak
// memory.
//
//   decoder_bench [--repeat=N] [--substrings=N] [--nbest=N] [--cache=DIR] [--no-kkc]
//                 BENCH.jsonl | --generated=N
//
// The readings are the "reading" fields of BENCH.jsonl (katakana become hiragana), or with
// --generated=N, N readings made up from the model (tools/decoder/bench_readings.h). Both engines
// do the same work: one pass over the readings first, untimed, then N timed passes each
// (default 5), the engines taking turns pass by pass so that the machine's noise falls on both
// alike; the rates are of the N passes together.
//
// With --cache=DIR the index cache in DIR is used as it stands (so a warm run
// shows the memory of normal use); without it a fresh folder shows both.

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/decoder/decoder.h"
#include "host/decoder/language_model.h"
#include "tools/bench_figures.h"
#include "tools/decoder/bench_readings.h"
#include "tools/decoder/kkc_oracle.h"

namespace {

using rozu::host::decoder::Decoder;
using rozu::host::decoder::KkcOracle;
using rozu::host::decoder::LanguageModel;
using rozu::host::decoder::ModelOptions;
using rozu::host::decoder::Path;
using Clock = std::chrono::steady_clock;

const char* origin_name(rozu::host::decoder::IndexOrigin o) {
  switch (o) {
    case rozu::host::decoder::IndexOrigin::kCache:
      return "from cache";
    case rozu::host::decoder::IndexOrigin::kBuiltAndSaved:
      return "built and saved";
    case rozu::host::decoder::IndexOrigin::kBuiltInMemory:
      return "built in memory";
  }
  return "?";
}

using rozu::tools::ms_since;
using rozu::tools::peak_rss_kib;

std::string describe(const Path& path) {
  std::string s;
  for (const auto& seg : path) s += seg.input + "/" + seg.output + " ";
  return s;
}

// Model open plus one decode, in milliseconds.
double start_up(const ModelOptions& options, const std::string& reading,
                rozu::host::decoder::IndexOrigin& origin) {
  const auto t = Clock::now();
  std::string error;
  auto model = LanguageModel::open(options, error);
  if (!model) {
    std::fprintf(stderr, "decoder_bench: %s\n", error.c_str());
    std::exit(1);
  }
  Decoder decoder(*model);
  decoder.decode(reading, 1);
  origin = model->index_origin();
  return ms_since(t);
}

[[noreturn]] void usage() {
  std::fprintf(stderr,
               "usage: decoder_bench [--repeat=N] [--substrings=N] [--nbest=N] [--cache=DIR] "
               "[--no-kkc] BENCH.jsonl | --generated=N\n");
  std::exit(2);
}

// One pass over the readings; its milliseconds.
template <typename Decode>
double pass(const std::vector<std::string>& readings, Decode&& decode) {
  const auto t = Clock::now();
  for (const auto& r : readings) decode(r);
  return ms_since(t);
}

}  // namespace

int main(int argc, char** argv) {
  std::string bench;
  std::size_t generated = 0;
  int repeat = 5;
  std::size_t substrings = 1000;
  bool with_kkc = true;
  int nbest = 1;
  std::string cache;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("--repeat=", 0) == 0)
      repeat = std::max(1, std::atoi(a.c_str() + 9));
    else if (a.rfind("--substrings=", 0) == 0)
      substrings = static_cast<std::size_t>(std::atol(a.c_str() + 13));
    else if (a.rfind("--generated=", 0) == 0)
      generated = static_cast<std::size_t>(std::atol(a.c_str() + 12));
    else if (a == "--no-kkc")
      with_kkc = false;
    else if (a.rfind("--cache=", 0) == 0)
      cache = a.substr(8);
    else if (a.rfind("--nbest=", 0) == 0)
      nbest = std::max(1, std::atoi(a.c_str() + 8));
    else if (a.rfind("--", 0) == 0 || !bench.empty())
      usage();
    else
      bench = a;
  }
  if (bench.empty() == (generated == 0)) usage();

  // Start-up: first without a cache (the index is built and saved), then with it.
  char dir_template[] = "/tmp/rozu-decoder-bench-XXXXXX";
  const char* dir = cache.empty() ? mkdtemp(dir_template) : cache.c_str();
  ModelOptions options;
  options.cache_dir = std::string(dir != nullptr ? dir : "");
  std::string error;
  std::vector<std::string> readings;
  rozu::host::decoder::IndexOrigin origin{};
  if (generated > 0) {
    auto model = LanguageModel::open(options, error);
    if (!model) {
      std::fprintf(stderr, "decoder_bench: %s\n", error.c_str());
      return 1;
    }
    readings = rozu::host::decoder::generate_readings(*model, generated, 2024);
    // This open filled a fresh cache folder: empty it again for the first open's figure.
    std::error_code ignored;
    if (cache.empty() && dir != nullptr) {
      for (const auto& entry : std::filesystem::directory_iterator(dir, ignored))
        std::filesystem::remove_all(entry.path(), ignored);
    }
  } else if (auto loaded = rozu::host::decoder::load_bench_readings(bench)) {
    readings = std::move(*loaded);
  }
  if (readings.empty()) {
    std::fprintf(stderr, "decoder_bench: no readings in %s\n",
                 generated > 0 ? "the model" : bench.c_str());
    return 1;
  }
  std::size_t chars = 0;
  for (const auto& r : readings) chars += r.size() / 3;
  std::printf("readings: %zu from %s (about %.1f characters each)\n", readings.size(),
              generated > 0 ? "the model" : bench.c_str(),
              static_cast<double>(chars) / static_cast<double>(readings.size()));

  const double cold = start_up(options, readings.front(), origin);
  std::printf("start-up, first open:   %.1f ms (index %s)\n", cold, origin_name(origin));
  double warm = 1e9;
  for (int k = 0; k < 5; ++k) warm = std::min(warm, start_up(options, readings.front(), origin));
  std::printf("start-up, next opens:   %.2f ms (best of 5; index %s)\n", warm, origin_name(origin));

  auto model = LanguageModel::open(options, error);
  if (!model) {
    std::fprintf(stderr, "decoder_bench: %s\n", error.c_str());
    return 1;
  }
  Decoder decoder(*model);
  auto ours_decode = [&decoder](const std::string& r) { decoder.decode(r, 1); };
  pass(readings, ours_decode);  // the untimed pass
  std::printf("peak RSS (ours only): %.1f MB\n", static_cast<double>(peak_rss_kib()) / 1024.0);

  std::unique_ptr<KkcOracle> oracle;
  if (with_kkc) {
    const auto t = Clock::now();
    oracle = KkcOracle::open(error);
    if (!oracle) {
      std::fprintf(stderr, "decoder_bench: libkkc: %s\n", error.c_str());
      return 1;
    }
    oracle->decode(readings.front(), 1);
    std::printf("libkkc start-up: %.1f ms\n", ms_since(t));
  }
  auto kkc_decode = [&oracle](const std::string& r) { oracle->decode(r, 1); };
  if (oracle) pass(readings, kkc_decode);  // the untimed pass

  double ours_ms = 0;
  double kkc_ms = 0;
  for (int k = 0; k < repeat; ++k) {
    ours_ms += pass(readings, ours_decode);
    if (oracle) kkc_ms += pass(readings, kkc_decode);
  }
  const std::size_t sentences = readings.size() * static_cast<std::size_t>(repeat);
  const double ours_rate = 1000.0 * static_cast<double>(sentences) / ours_ms;
  std::printf("ours:   %zu sentences in %.0f ms: %.0f sentences/s (%d passes after one untimed)\n",
              sentences, ours_ms, ours_rate, repeat);

  if (oracle) {
    const double kkc_rate = 1000.0 * static_cast<double>(sentences) / kkc_ms;
    std::printf(
        "libkkc: %zu sentences in %.0f ms: %.0f sentences/s (%d passes after one untimed)\n",
        sentences, kkc_ms, kkc_rate, repeat);
    std::printf("ratio:  %.1f x libkkc\n", ours_rate / kkc_rate);

    // Agreement of the paths (all n of them with --nbest) over the readings and the substrings.
    auto inputs = readings;
    const auto picked = rozu::host::decoder::pick_substrings(readings, substrings, 30, 12345);
    inputs.insert(inputs.end(), picked.begin(), picked.end());
    std::size_t differ = 0;
    std::size_t first_differ = 0;
    for (const auto& r : inputs) {
      const auto ours = decoder.decode(r, nbest);
      const auto theirs = oracle->decode(r, nbest);
      if (describe(ours.front()) != describe(theirs.front())) ++first_differ;
      bool same = ours.size() == theirs.size();
      for (std::size_t k = 0; same && k < ours.size(); ++k) same = ours[k] == theirs[k];
      if (same) continue;
      if (++differ > 5) continue;
      std::printf("DIFF %s\n", r.c_str());
      for (std::size_t k = 0; k < std::max(ours.size(), theirs.size()); ++k) {
        const std::string a = k < ours.size() ? describe(ours[k]) : "-";
        const std::string b = k < theirs.size() ? describe(theirs[k]) : "-";
        std::printf("  %zu %s\n    ours:   %s\n    libkkc: %s\n", k, a == b ? "same" : "DIFFERS",
                    a.c_str(), b.c_str());
      }
    }
    std::printf(
        "agreement (nbest %d): first paths differ for %zu of %zu readings, path lists for %zu\n",
        nbest, first_differ, inputs.size(), differ);
  }
  if (dir != nullptr && cache.empty()) {
    std::error_code failed;
    std::filesystem::remove_all(dir, failed);
    if (failed) std::fprintf(stderr, "decoder_bench: cannot remove %s\n", dir);
  }
  return 0;
}
