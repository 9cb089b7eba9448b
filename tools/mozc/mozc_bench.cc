// mozc_bench: the lattice decoder over Mozc's data set, alone, on a benchmark
// file. Prints the first open (the index build when the cache has none, with
// its peak memory: it runs in a child process), the start-up time with the
// cache, how often the best path's surface is exactly one of the expected
// outputs (plain string compare, no normalisation) and the character accuracy
// as score.py computes it (without its NFKC), the sentences per second of the
// best-path decode, the time for 30-kana readings and for the best cost of a
// surface after the best path of its reading, and the peak memory of normal use.
//
//   mozc_bench FILE.jsonl [--data=FILE] [--cache=DIR] [--repeat=N] [--show=N]
//              [--kana-cost=N] [--symbol-cost=N] [--other-cost=N]
//
// FILE.jsonl holds one item a line with "reading" (katakana) and "expected" (a list), as
// ajimee-dev.jsonl does. Without --cache the index is built into a fresh folder, removed at
// the end; with it, the cache in DIR is used as it stands.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "host/mozc/lattice_decoder.h"
#include "host/mozc/mozc_model.h"
#include "host/text/utf8.h"
#include "tools/bench_figures.h"
#include "tools/decoder/bench_readings.h"
#include "tools/mozc/best_cost.h"

namespace {

using rozu::host::mozc::IndexOrigin;
using rozu::host::mozc::LatticeDecoder;
using rozu::host::mozc::LatticeOptions;
using rozu::host::mozc::MozcModel;
using rozu::host::mozc::MozcOptions;
using Clock = std::chrono::steady_clock;

using rozu::tools::ms_since;
using rozu::tools::peak_rss_kib;

const char* origin_name(IndexOrigin o) {
  switch (o) {
    case IndexOrigin::kCache:
      return "from cache";
    case IndexOrigin::kBuiltAndSaved:
      return "built and saved";
    case IndexOrigin::kBuiltInMemory:
      return "built in memory";
  }
  return "?";
}

// A JSON string starting at line[at] (its opening quote); advances `at` past it.
std::optional<std::string> json_string(const std::string& line, std::size_t& at) {
  if (at >= line.size() || line[at] != '"') {
    return std::nullopt;
  }
  std::string value;
  for (++at; at < line.size(); ++at) {
    const char c = line[at];
    if (c == '"') {
      ++at;
      return value;
    }
    if (c != '\\' || at + 1 >= line.size()) {
      value += c;
      continue;
    }
    const char e = line[++at];
    if (e == 'u' && at + 4 < line.size()) {
      rozu::host::append_utf8(
          value, static_cast<std::uint32_t>(std::stoul(line.substr(at + 1, 4), nullptr, 16)));
      at += 4;
    } else {
      value += e == 'n' ? '\n' : e == 't' ? '\t' : e;
    }
  }
  return std::nullopt;
}

// Where the value of "field" starts in a line, or npos.
std::size_t field_value(const std::string& line, const std::string& field) {
  const std::string key = "\"" + field + "\"";
  std::size_t at = line.find(key);
  if (at == std::string::npos) {
    return at;
  }
  at = line.find(':', at + key.size());
  if (at == std::string::npos) {
    return at;
  }
  return line.find_first_not_of(" \t", at + 1);
}

struct Item {
  std::string reading;  // hiragana
  std::vector<std::string> expected;
};

std::vector<Item> load_items(const std::string& path) {
  std::vector<Item> items;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    Item item;
    std::size_t at = field_value(line, "reading");
    auto reading = at == std::string::npos ? std::nullopt : json_string(line, at);
    if (!reading) {
      continue;
    }
    item.reading = rozu::host::decoder::katakana_to_hiragana(*reading);
    at = field_value(line, "expected");
    if (at != std::string::npos && line[at] == '[') {
      for (++at; at < line.size() && line[at] != ']';) {
        if (line[at] == '"') {
          if (auto e = json_string(line, at)) {
            item.expected.push_back(*e);
          } else {
            break;
          }
        } else {
          ++at;
        }
      }
    }
    items.push_back(std::move(item));
  }
  return items;
}

// Code points of UTF-8 text (a byte that is not UTF-8 counts as one).
std::vector<std::uint32_t> code_points(const std::string& s) {
  std::vector<std::uint32_t> out;
  for (std::size_t i = 0; i < s.size();) {
    const auto c = rozu::host::next_utf8(s, i);
    out.push_back(c ? *c : static_cast<unsigned char>(s[i++]));
  }
  return out;
}

std::size_t edit_distance(const std::vector<std::uint32_t>& a,
                          const std::vector<std::uint32_t>& b) {
  std::vector<std::size_t> prev(b.size() + 1), cur(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) {
    prev[j] = j;
  }
  for (std::size_t i = 1; i <= a.size(); ++i) {
    cur[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + (a[i - 1] != b[j - 1])});
    }
    std::swap(prev, cur);
  }
  return prev[b.size()];
}

// score.py's character accuracy against the closest expected output.
double char_accuracy(const std::string& got, const std::vector<std::string>& expected) {
  const auto g = code_points(got);
  double best = 0;
  std::size_t best_distance = static_cast<std::size_t>(-1);
  for (const auto& e : expected) {
    const auto w = code_points(e);
    const std::size_t d = edit_distance(g, w);
    if (d < best_distance) {
      best_distance = d;
      best = std::max(0.0, 1.0 - static_cast<double>(d) /
                                     static_cast<double>(std::max<std::size_t>(1, w.size())));
    }
  }
  return best;
}

// The first n characters of s.
std::string first_chars(const std::string& s, std::size_t n) {
  std::string out;
  for (std::uint32_t c : code_points(s)) {
    if (n-- == 0) {
      break;
    }
    rozu::host::append_utf8(out, c);
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  std::string dev;
  MozcOptions options;
  std::string cache;
  int repeat = 20;
  int show = 0;
  LatticeOptions lattice;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("--data=", 0) == 0) {
      options.data_path = a.substr(7);
    } else if (a.rfind("--cache=", 0) == 0) {
      cache = a.substr(8);
    } else if (a.rfind("--repeat=", 0) == 0) {
      repeat = std::max(1, std::atoi(a.c_str() + 9));
    } else if (a.rfind("--show=", 0) == 0) {
      show = std::atoi(a.c_str() + 7);
    } else if (a.rfind("--kana-cost=", 0) == 0) {
      lattice.kana_cost = std::atoi(a.c_str() + 12);
    } else if (a.rfind("--symbol-cost=", 0) == 0) {
      lattice.symbol_cost = std::atoi(a.c_str() + 14);
    } else if (a.rfind("--other-cost=", 0) == 0) {
      lattice.other_cost = std::atoi(a.c_str() + 13);
    } else if (dev.empty() && a.rfind("--", 0) != 0) {
      dev = a;
    } else {
      std::fprintf(
          stderr,
          "usage: mozc_bench FILE.jsonl [--data=FILE] [--cache=DIR] [--repeat=N] [--show=N]\n"
          "                  [--kana-cost=N] [--symbol-cost=N] [--other-cost=N]\n");
      return 2;
    }
  }
  if (dev.empty()) {
    std::fprintf(stderr, "mozc_bench: name the benchmark file (e.g. ajimee-dev.jsonl)\n");
    return 2;
  }
  const auto items = load_items(dev);
  if (items.empty()) {
    std::fprintf(stderr, "mozc_bench: no items in %s\n", dev.c_str());
    return 1;
  }
  std::size_t chars = 0;
  for (const auto& it : items) {
    chars += code_points(it.reading).size();
  }
  std::printf("items: %zu from %s (%.1f characters each on average)\n", items.size(), dev.c_str(),
              static_cast<double>(chars) / static_cast<double>(items.size()));

  char dir_template[] = "/tmp/rozu-mozc-bench-XXXXXX";
  const char* dir = cache.empty() ? mkdtemp(dir_template) : cache.c_str();
  options.cache_dir = std::string(dir != nullptr ? dir : "");
  std::string error;
  // The first open, which builds the index when the cache has none, runs in a child process, so
  // that the peak memory printed at the end is that of normal use.
  {
    int report[2];
    if (pipe(report) != 0) {
      std::perror("mozc_bench: pipe");
      return 1;
    }
    const auto t = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
      close(report[0]);
      auto model = MozcModel::open(options, error);
      const std::string line =
          model ? std::string(origin_name(model->index_origin())) + ": " + model->cache_path()
                : "error: " + error;
      if (write(report[1], line.data(), line.size()) < 0) {
        _exit(1);
      }
      _exit(model ? 0 : 1);
    }
    close(report[1]);
    std::string line;
    char buffer[512];
    for (ssize_t got; (got = read(report[0], buffer, sizeof buffer)) > 0;) {
      line.append(buffer, static_cast<std::size_t>(got));
    }
    close(report[0]);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    const double first_ms = ms_since(t);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::fprintf(stderr, "mozc_bench: %s\n", line.c_str());
      return 1;
    }
    std::printf("first open:             %.0f ms (index %s), peak RSS %.1f MB\n", first_ms,
                line.c_str(), static_cast<double>(usage.ru_maxrss) / 1024.0);
  }
  {
    auto model = MozcModel::open(options, error);
    if (!model) {
      std::fprintf(stderr, "mozc_bench: %s\n", error.c_str());
      return 1;
    }
    const auto& ix = model->index();
    std::printf(
        "data set: version %s at byte %llu; %u ids, %zu readings, %zu entries (%u spelling "
        "corrections left out), %zu symbols\n",
        std::string(ix.data_version).c_str(), static_cast<unsigned long long>(ix.data_offset),
        ix.id_count, ix.keys.size(), ix.entries.size(), ix.spelling_corrections, ix.symbols.size());
  }
  double warm = 1e9;
  for (int k = 0; k < 5; ++k) {
    const auto t = Clock::now();
    auto model = MozcModel::open(options, error);
    if (!model) {
      std::fprintf(stderr, "mozc_bench: %s\n", error.c_str());
      return 1;
    }
    LatticeDecoder decoder(*model, lattice);
    decoder.best_path(items.front().reading);
    warm = std::min(warm, ms_since(t));
    if (k == 4) {
      std::printf("start-up with the cache: %.2f ms (best of 5, open and one decode; index %s)\n",
                  warm, origin_name(model->index_origin()));
    }
  }

  auto model = MozcModel::open(options, error);
  if (!model) {
    std::fprintf(stderr, "mozc_bench: %s\n", error.c_str());
    return 1;
  }
  LatticeDecoder decoder(*model, lattice);
  // Accuracy.
  std::size_t exact = 0;
  std::size_t spellable = 0;
  double accuracy = 0;
  int shown = 0;
  for (const auto& it : items) {
    const auto path = decoder.best_path(it.reading);
    const std::string got = path.surface();
    const bool hit = std::find(it.expected.begin(), it.expected.end(), got) != it.expected.end();
    exact += hit;
    accuracy += char_accuracy(got, it.expected);
    bool any = false;
    for (const auto& e : it.expected) {
      any = any || best_cost_of(decoder, it.reading, e).has_value();
    }
    spellable += any;
    if (!hit && shown < show) {
      ++shown;
      std::printf("miss: %s\n  got  %s (%lld)\n  want %s", it.reading.c_str(), got.c_str(),
                  static_cast<long long>(path.cost),
                  it.expected.empty() ? "-" : it.expected.front().c_str());
      if (!it.expected.empty()) {
        const auto cost = best_cost_of(decoder, it.reading, it.expected.front());
        if (cost) {
          std::printf(" (%lld)\n", static_cast<long long>(*cost));
        } else {
          std::printf(" (cannot be spelled)\n");
        }
      } else {
        std::printf("\n");
      }
    }
  }
  const double n = static_cast<double>(items.size());
  std::printf(
      "exact: %.3f (%zu/%zu), character accuracy %.3f; an expected output can be spelled for %zu\n",
      static_cast<double>(exact) / n, exact, items.size(), accuracy / n, spellable);

  // Speed of the best-path decode, whole readings and their first 30 characters.
  auto t = Clock::now();
  std::size_t sentences = 0;
  for (int k = 0; k < repeat; ++k) {
    for (const auto& it : items) {
      decoder.best_path(it.reading);
      ++sentences;
    }
  }
  double ms = ms_since(t);
  std::printf("best path: %zu sentences in %.0f ms: %.0f sentences/s (%.1f us each)\n", sentences,
              ms, 1000.0 * static_cast<double>(sentences) / ms,
              1000.0 * ms / static_cast<double>(sentences));
  std::vector<std::string> short_readings;
  for (const auto& it : items) {
    if (code_points(it.reading).size() >= 30) {
      short_readings.push_back(first_chars(it.reading, 30));
    }
  }
  if (!short_readings.empty()) {
    t = Clock::now();
    sentences = 0;
    for (int k = 0; k < repeat; ++k) {
      for (const auto& r : short_readings) {
        decoder.best_path(r);
        ++sentences;
      }
    }
    ms = ms_since(t);
    std::printf("best path, 30-kana readings (%zu): %.1f us each\n", short_readings.size(),
                1000.0 * ms / static_cast<double>(sentences));
  }
  // The best cost of a surface, right after the best path of the same reading (as a combination
  // asks for its candidates): the best path alone, then with ten such calls after it.
  std::vector<std::string> targets;
  for (const auto& it : items) {
    targets.push_back(it.expected.empty() ? std::string() : it.expected.front());
  }
  t = Clock::now();
  for (int k = 0; k < repeat; ++k) {
    for (const auto& it : items) {
      decoder.best_path(it.reading);
    }
  }
  const double alone = ms_since(t);
  t = Clock::now();
  std::size_t spelled = 0;
  for (int k = 0; k < repeat; ++k) {
    for (std::size_t i = 0; i < items.size(); ++i) {
      const auto path = decoder.best_path(items[i].reading);
      const std::string best = path.surface();
      for (int c = 0; c < 10; ++c) {
        best_cost_of(decoder, items[i].reading, c % 2 == 0 ? targets[i] : best);
        ++spelled;
      }
    }
  }
  const double with_spelling = ms_since(t);
  std::printf("best cost of a surface, after the best path of its reading: %.1f us each\n",
              1000.0 * (with_spelling - alone) / static_cast<double>(spelled));
  std::printf("peak RSS (with the cache; the index mapped): %.1f MB\n",
              static_cast<double>(peak_rss_kib()) / 1024.0);

  if (dir != nullptr && cache.empty()) {
    const std::string cmd = "rm -rf '" + std::string(dir) + "'";
    if (std::system(cmd.c_str()) != 0) {
      std::fprintf(stderr, "mozc_bench: cannot remove %s\n", dir);
    }
  }
  return 0;
}
