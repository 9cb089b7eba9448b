// ime_bench: types the readings of a benchmark file into the resident input method through its
// key interface (romaji keys, the conversion key, RETURN), writes the committed lines to a file
// and prints sentences per second and the start-up time (the input method made resident).
//
//   ime_bench [--dict=FILE] [--learn] [--engine=decoder|libkkc|both] [--repeat=N] [--runs=K]
//             BENCH.jsonl OUT
//
// --engine chooses the system engine (default decoder); with both, the two do the same work,
// their runs taking turns (libkkc, decoder, libkkc, ...) so that the machine's noise falls on
// both alike, the lines are compared and the ratio of the median rates printed; OUT holds ours.
// --dict puts the table of FILE in place of the system engine (and so takes no --engine but
// decoder, the default). Each run makes the input method resident anew (nothing learnt carries
// over) and types the file --repeat times over (default 1); there are --runs runs of each
// engine (default 3), each labelled with the engine it ran.
//
// Each item's "source" is typed as the line feeder types a line under automatic commit: its
// ASCII runs key by key, each followed by SPACE and RETURN; two-byte characters between them
// are copied as they stand. Learning is off unless --learn is given.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "host/conversion/engine.h"
#include "host/ime/ime_link.h"
#include "host/ime/resident.h"
#include "host/machine/machine.h"
#include "host/machine/pc98_keyboard.h"
#include "host/text/sjis_encoder.h"
#include "host/text/utf8.h"
#include "tools/bench_figures.h"
#include "tools/decoder/kkc_converter.h"

namespace {

using rozu::tools::median;
using rozu::tools::per_second;

using rozu::host::Machine;
using rozu::host::Regs;

// The "source" string of a JSON line; empty when there is none.
std::string json_source(const std::string& line) {
  const std::string key = "\"source\"";
  size_t at = line.find(key);
  if (at == std::string::npos) return {};
  at = line.find('"', line.find(':', at + key.size()));
  if (at == std::string::npos) return {};
  std::string out;
  for (size_t i = at + 1; i < line.size() && line[i] != '"'; ++i) {
    if (line[i] != '\\' || i + 1 >= line.size()) {
      out += line[i];
      continue;
    }
    char e = line[++i];
    if (e == 'u' && i + 4 < line.size()) {
      auto c = static_cast<char32_t>(std::stoul(line.substr(i + 1, 4), nullptr, 16));
      out += rozu::host::u32_to_utf8(std::u32string(1, c));
      i += 4;
    } else {
      out += e == 'n' ? '\n' : e == 't' ? '\t' : e;
    }
  }
  return out;
}

// Sends a key with shift byte 0; appends a commit (Shift_JIS) to `out`.
void send(rozu::host::ImeLink& link, uint16_t key, std::string& out) {
  if (link.key(key) == 2) out += link.commit();
}

std::string utf8_to_sjis(rozu::host::SjisEncoder& encoder, const std::string& text) {
  return encoder.encode(rozu::host::utf8_to_u32(text));
}

struct Run {
  std::vector<std::string> results;
  double seconds = 0;
  double start_up_ms = 0;
};

// The engine behind the input method: ours, libkkc's decoder (the reference), or the table of
// --dict.
enum class Engine { kDecoder, kLibkkc, kTable };

const char* engine_name(Engine engine) {
  switch (engine) {
    case Engine::kDecoder:
      return "decoder";
    case Engine::kLibkkc:
      return "libkkc";
    case Engine::kTable:
      return "table";
  }
  return "?";
}

// Makes the input method resident over `engine` (the table: the one dict_path names), types
// every source and collects the lines.
bool run(const rozu::host::ImeOptions& options, const std::string& dict_path, Engine engine,
         bool learn, const std::vector<std::string>& sources, Run& out) {
  auto begin = std::chrono::steady_clock::now();
  Machine machine;
  std::string why;
  std::unique_ptr<rozu::host::ResidentIme> ime;
  std::unique_ptr<rozu::host::Converter> converter;
  if (engine == Engine::kLibkkc) {
    converter = rozu::host::KkcConverter::create(&why);
  } else {
    rozu::host::EngineChoice choice;
    if (engine == Engine::kTable) choice.dict_path = dict_path;
    std::string warning;
    converter = rozu::host::build_engine(choice, &why, &warning);
    if (!warning.empty()) std::fprintf(stderr, "rozu: %s\n", warning.c_str());
  }
  if (converter != nullptr)
    ime = rozu::host::install_resident_ime(machine, options, std::move(converter));
  if (ime == nullptr) {
    std::cerr << "ime_bench: the input method is not resident: " << why << "\n";
    return false;
  }
  out.start_up_ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
  rozu::host::ImeLink link(machine);
  link.call(2, 0);
  link.call(3, 1);
  link.call(4, 0);
  link.call(6, learn ? 1 : 0);
  link.call(7, 1);
  link.call(0x480, 3);
  link.call(0x481, 1);
  link.call(0x484, 100);
  link.call(1, 0);

  using rozu::host::special_key_event;
  using rozu::host::SpecialKey;
  // SPACE converts, RETURN commits.
  auto convert_and_commit = [&link](std::string& result) {
    send(link, special_key_event(SpecialKey::kSpace).code, result);
    send(link, special_key_event(SpecialKey::kReturn).code, result);
  };
  rozu::host::SjisEncoder encoder;
  auto start = std::chrono::steady_clock::now();
  for (const std::string& source : sources) {
    std::string result;
    bool pending = false;
    for (size_t i = 0; i < source.size(); ++i) {
      auto byte = static_cast<unsigned char>(source[i]);
      if (byte < 0x80) {
        if (auto key = rozu::host::byte_key_event(byte)) send(link, key->code, result);
        pending = true;
        continue;
      }
      if (pending) {
        convert_and_commit(result);
        pending = false;
      }
      size_t n = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
      result += utf8_to_sjis(encoder, source.substr(i, n));
      i += n - 1;
    }
    if (pending) convert_and_commit(result);
    out.results.push_back(result);
  }
  out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return true;
}

// The runs of one engine.
struct Side {
  Engine engine;
  std::vector<Run> runs;
  int drifted = 0;  // runs whose lines differ from the first run's
  double seconds() const {
    std::vector<double> v;
    for (const Run& r : runs) v.push_back(r.seconds);
    return median(v);
  }
  double start_up_ms() const {
    std::vector<double> v;
    for (const Run& r : runs) v.push_back(r.start_up_ms);
    return median(v);
  }
  double rate() const { return per_second(runs.front().results.size(), seconds()); }
};

[[noreturn]] void usage() {
  std::cerr << "usage: ime_bench [--dict=FILE] [--learn] [--engine=decoder|libkkc|both] "
               "[--repeat=N] [--runs=K] BENCH.jsonl OUT\n";
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  rozu::host::ImeOptions options;
  // Read as an empty file; the benchmark never saves what it learns.
  options.learn_path = "/dev/null";
  std::string dict_path;  // --dict=FILE: the table engine's dictionary
  bool learn = false;
  std::vector<Engine> engines = {Engine::kDecoder};
  bool engine_given = false;
  int repeat = 1;
  int runs = 3;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg.starts_with("--dict=")) {
      dict_path = arg.substr(7);
    } else if (arg == "--learn") {
      learn = true;
    } else if (arg == "--engine=decoder") {
      engines = {Engine::kDecoder};
      engine_given = false;
    } else if (arg == "--engine=libkkc") {
      engines = {Engine::kLibkkc};
      engine_given = true;
    } else if (arg == "--engine=both") {
      // libkkc's runs first, so that the two alternate libkkc, decoder, libkkc, ...
      engines = {Engine::kLibkkc, Engine::kDecoder};
      engine_given = true;
    } else if (arg.starts_with("--repeat=")) {
      repeat = std::max(1, std::atoi(arg.c_str() + 9));
    } else if (arg.starts_with("--runs=")) {
      runs = std::max(1, std::atoi(arg.c_str() + 7));
    } else if (arg.starts_with("--")) {
      usage();
    } else {
      files.push_back(arg);
    }
  }
  if (files.size() != 2) usage();
  if (!dict_path.empty()) {
    if (engine_given) {
      std::cerr << "ime_bench: --dict puts the table in place of the system engine; it takes no "
                   "--engine=libkkc or both\n";
      return 2;
    }
    engines = {Engine::kTable};
  }
  std::ifstream in(files[0]);
  if (!in) {
    std::cerr << "ime_bench: cannot read " << files[0] << "\n";
    return 1;
  }
  std::vector<std::string> sources;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) sources.push_back(json_source(line));
  }
  std::vector<std::string> once = sources;
  for (int i = 1; i < repeat; ++i) sources.insert(sources.end(), once.begin(), once.end());

  std::vector<Side> sides;
  for (Engine engine : engines) sides.push_back({engine, {}});
  for (int k = 0; k < runs; ++k) {
    for (Side& side : sides) {
      Run r;
      if (!run(options, dict_path, side.engine, learn, sources, r)) return 1;
      bool drift = !side.runs.empty() && r.results != side.runs.front().results;
      side.drifted += drift;
      std::printf("run %d %-7s: %zu sentences in %.3f s: %.1f sentences/s; start-up %.1f ms%s\n",
                  k + 1, engine_name(side.engine), r.results.size(), r.seconds,
                  per_second(r.results.size(), r.seconds), r.start_up_ms,
                  drift ? "; LINES DIFFER FROM ITS FIRST RUN" : "");
      side.runs.push_back(std::move(r));
    }
  }
  std::printf("medians of %d runs:\n", runs);
  for (const Side& side : sides) {
    std::printf("  %-7s: %zu sentences in %.3f s: %.1f sentences/s; start-up %.1f ms; %s\n",
                engine_name(side.engine), side.runs.front().results.size(), side.seconds(),
                side.rate(), side.start_up_ms(),
                side.drifted == 0 ? "every run gave the same lines"
                                  : (std::to_string(side.drifted) + " run(s) differ").c_str());
  }
  const Side& ours = sides.back();
  if (sides.size() == 2) {
    const Side& theirs = sides.front();
    size_t differ = 0;
    const auto& a = ours.runs.front().results;
    const auto& b = theirs.runs.front().results;
    for (size_t i = 0; i < a.size(); ++i) differ += a[i] != b[i];
    std::printf("ratio of medians (decoder over libkkc): %.1fx; %zu of %zu lines differ\n",
                ours.rate() / std::max(theirs.rate(), 1e-9), differ, a.size());
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("peak RSS %ld KiB%s\n", usage.ru_maxrss,
              sides.size() == 2 ? " (the process, both engines)" : "");

  std::ofstream out(files[1], std::ios::binary);
  for (const std::string& r : ours.runs.front().results) out << r << "\n";
  if (!out) {
    std::cerr << "ime_bench: cannot write " << files[1] << "\n";
    return 1;
  }
  return 0;
}
