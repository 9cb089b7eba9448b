// ime_bench: types the readings of a benchmark file into the resident input method through its
// key interface (romaji keys, the conversion key, RETURN), writes the committed lines to a file
// and prints sentences per second and the start-up time (the input method made resident).
//
//   ime_bench [--dict=FILE] [--learn] [--engine=decoder|libkkc|both] [--repeat=N] BENCH.jsonl OUT
//
// --engine chooses the system engine (default decoder); with both, libkkc's runs first, then
// ours, the lines are compared and the ratio printed; OUT holds ours. --repeat types the file
// N times over.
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

#include "host/ime/ime_link.h"
#include "host/ime/kkc_converter.h"
#include "host/ime/resident.h"
#include "host/ime/text.h"
#include "host/machine/machine.h"
#include "host/machine/pc98_keyboard.h"

namespace {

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

// The engine behind the input method: ours, or libkkc's decoder (the reference).
enum class Engine { kDecoder, kLibkkc };

// Makes the input method resident with `options` over `engine` (unless options name a table),
// types every source and collects the lines.
bool run(const rozu::host::ImeOptions& options, Engine engine, bool learn,
         const std::vector<std::string>& sources, Run& out) {
  auto begin = std::chrono::steady_clock::now();
  Machine machine;
  std::string why;
  std::unique_ptr<rozu::host::ResidentIme> ime;
  if (engine == Engine::kLibkkc && options.dict_path.empty()) {
    std::unique_ptr<rozu::host::Converter> kkc = rozu::host::KkcConverter::create(&why);
    if (kkc != nullptr) ime = rozu::host::install_resident_ime(machine, options, std::move(kkc));
  } else {
    ime = rozu::host::install_resident_ime(machine, options, &why);
  }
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

double rate(const Run& r) {
  return r.seconds > 0 ? static_cast<double>(r.results.size()) / r.seconds : 0.0;
}

void print(const char* name, const Run& r) {
  std::printf("%s: %zu sentences in %.3f s: %.1f sentences/s; start-up %.1f ms\n", name,
              r.results.size(), r.seconds, rate(r), r.start_up_ms);
}

}  // namespace

int main(int argc, char** argv) {
  rozu::host::ImeOptions options;
  options.learn_path = "/dev/null";
  bool learn = false;
  bool both = false;
  Engine engine = Engine::kDecoder;
  int repeat = 1;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg.starts_with("--dict=")) {
      options.dict_path = arg.substr(7);
    } else if (arg == "--learn") {
      learn = true;
    } else if (arg == "--engine=decoder") {
      engine = Engine::kDecoder;
    } else if (arg == "--engine=libkkc") {
      engine = Engine::kLibkkc;
    } else if (arg == "--engine=both") {
      both = true;
    } else if (arg.starts_with("--repeat=")) {
      repeat = std::max(1, std::atoi(arg.c_str() + 9));
    } else {
      files.push_back(arg);
    }
  }
  if (files.size() != 2) {
    std::cerr << "usage: ime_bench [--dict=FILE] [--learn] [--engine=decoder|libkkc|both] "
                 "[--repeat=N] BENCH.jsonl OUT\n";
    return 2;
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

  Run ours;
  if (both) {
    Run theirs;
    if (!run(options, Engine::kLibkkc, learn, sources, theirs)) return 1;
    if (!run(options, Engine::kDecoder, learn, sources, ours)) return 1;
    print("libkkc ", theirs);
    print("decoder", ours);
    size_t differ = 0;
    for (size_t i = 0; i < ours.results.size(); ++i) differ += ours.results[i] != theirs.results[i];
    std::printf("ratio %.1fx; %zu of %zu lines differ\n", rate(ours) / std::max(rate(theirs), 1e-9),
                differ, ours.results.size());
  } else {
    if (!run(options, engine, learn, sources, ours)) return 1;
    print(options.dict_path.empty() ? (engine == Engine::kLibkkc ? "libkkc " : "decoder")
                                    : "table  ",
          ours);
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("peak RSS %ld KiB\n", usage.ru_maxrss);

  std::ofstream out(files[1], std::ios::binary);
  for (const std::string& r : ours.results) out << r << "\n";
  if (!out) {
    std::cerr << "ime_bench: cannot write " << files[1] << "\n";
    return 1;
  }
  return 0;
}
