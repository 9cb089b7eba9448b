// quality_bench: how well the input method converts benchmark files, and how fast, in each
// conversion mode and with each way of reading the document.
//
//   quality_bench [--repeat=N] [--runs=K] OUTDIR KEY.jsonl INPUT.txt [KEY.jsonl INPUT.txt ...]
//
// For every INPUT (romaji source lines, an empty line between items), both engines (the trigram
// alone, and combined with the second model), every mode (0
// multi-clause, 1 single-clause -t, 2 automatic -j) and document reading (document: the words
// committed before and sentence ends only at final marks; sentence-ends: no words before;
// sentences: every conversion a sentence of its own, as libkkc decodes), it runs
// `rozu --batch --encoding=shift_jis -g -r -f [-t|-j] -o=OUT INPUT` once in a child process and
// prints exact and character accuracy against KEY (as the benchmark's scorer computes them) and
// sentences per second, start-up included. Then the first INPUT, N times over (default 20), runs
// K times (default 3) in mode 0, each engine reading the document and the trigram decoding as
// libkkc does, taking turns: the median rates.
// With --model=NAME|DIR (and --threads=N), the "model" engine, the combined one with that
// pretrained model's second opinion, runs each INPUT too, in mode 0 with the document read;
// --engines=LIST (of trigram, combined, model) runs only those (the speed runs need the first
// two). The peak memory of a run is printed after the summary.
// Outputs and logs are kept in OUTDIR.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/entry.h"
#include "host/conversion/decoder_converter.h"
#include "host/machine/text_cells.h"
#include "host/neural/model_scorer.h"
#include "host/text/utf8.h"
#include "tools/bench_figures.h"
#include "tools/bench_score.h"
#include "tools/child_run.h"
#include "tools/dev_run.h"

namespace {

using namespace rozu::host;
using rozu::tools::file_stem;
using rozu::tools::KeyItem;
using rozu::tools::read_file;

struct Reading {
  const char* name;
  DocumentReading reading;
};
constexpr Reading kReadings[] = {{"document", DocumentReading::kDocument},
                                 {"sentence-ends", DocumentReading::kSentenceEnds},
                                 {"sentences", DocumentReading::kSentences}};

struct Mode {
  const char* name;
  const char* flag;  // the program's option, or none
};
constexpr Mode kModes[] = {{"0", nullptr}, {"1 (-t)", "-t"}, {"2 (-j)", "-j"}};

struct Engine {
  const char* name;
  EngineKind kind;
  bool model = false;  // the combined engine with the pretrained model of --model
};
constexpr Engine kEngines[] = {{"trigram", EngineKind::kTrigram},
                               {"combined", EngineKind::kCombined},
                               {"model", EngineKind::kCombined, true}};

// --model=NAME|DIR and --threads=N: the model of the "model" engine.
struct ModelChoice {
  std::string name;
  int threads = 0;
};
ModelChoice g_model;

[[noreturn]] void usage() {
  std::fputs(
      "usage: quality_bench [--repeat=N] [--runs=K] [--model=NAME|DIR [--threads=N]] "
      "[--engines=trigram,combined,model] OUTDIR KEY.jsonl INPUT.txt [KEY.jsonl INPUT.txt ...]\n",
      stderr);
  std::exit(2);
}

// One run of the program in a child process: its seconds, or a negative number when it failed.
double run_child(const std::string& input, const std::string& output, const char* mode_flag,
                 const Engine& chosen, DocumentReading reading, const std::string& outdir) {
  const EngineKind kind = chosen.kind;
  const bool with_model = chosen.model;
  const std::string learn = outdir + "/learning";
  std::remove(learn.c_str());
  std::remove(output.c_str());
  std::vector<std::string> words = {
      "rozu", "--batch", "--encoding=shift_jis", "--learn=" + learn, "-g", "-r", "-f"};
  if (mode_flag != nullptr) words.emplace_back(mode_flag);
  words.push_back("-o=" + output);
  words.push_back(input);
  const EngineFactory engine = [kind, reading,
                                with_model](std::string* why) -> std::unique_ptr<Converter> {
    EngineOptions options;
    options.kind = kind;
    if (with_model) {
      options.scorer = neural::open_model_scorer(g_model.name, g_model.threads, why);
      if (options.scorer == nullptr) return nullptr;
    }
    std::string warning;
    std::unique_ptr<DecoderConverter> converter = DecoderConverter::create(options, why, &warning);
    if (converter == nullptr) return nullptr;
    if (kind == EngineKind::kCombined && !converter->combined()) {
      *why = "no second model: " + warning;
      return nullptr;
    }
    converter->set_document_reading(reading);
    return converter;
  };
  return rozu::tools::run_in_child(
      std::move(words), outdir + "/run.log",
      [&engine](int argc, char** argv) { return run_entry(argc, argv, engine); });
}

// How often an expected output is among the engine's first 10 paths: each item converted in
// process as a run converts it, its pieces' lists joined in every way.
double oracle(EngineKind kind, const std::string& key, const std::string& input) {
  std::string error;
  const auto set = rozu::tools::load_dev_set(key, input, &error);
  EngineOptions options;
  options.kind = kind;
  std::unique_ptr<DecoderConverter> converter = DecoderConverter::create(options, &error);
  if (!set || converter == nullptr) {
    std::fprintf(stderr, "quality_bench: %s\n", error.c_str());
    return 0.0;
  }
  std::vector<std::vector<std::string>> outputs(set->key.size(), std::vector<std::string>{""});
  rozu::tools::convert_dev_set(*converter, *set, [&](const rozu::tools::PieceVisit& v) {
    std::vector<std::string> texts;
    if (!v.copied.empty()) {
      texts.push_back(v.copied);
    } else {
      for (const decoder::Path& p : converter->best_paths(v.reading, 10))
        texts.push_back(decoder::output_of(p));
    }
    std::vector<std::string> joined;
    for (const std::string& before : outputs[v.item]) {
      for (const std::string& t : texts) {
        if (joined.size() < 1000) joined.push_back(before + t);
      }
    }
    outputs[v.item] = std::move(joined);
  });
  int found = 0;
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    for (const std::string& o : outputs[i]) {
      bool exact = false;
      rozu::tools::line_accuracy(set->key[i], rozu::tools::normalise(utf8_to_u32(o)), &exact);
      if (exact) {
        ++found;
        break;
      }
    }
  }
  return outputs.empty() ? 0.0 : found / static_cast<double>(outputs.size());
}

}  // namespace

int main(int argc, char** argv) {
  int repeat = 20;
  int runs = 3;
  std::string engines;  // ",name,name,": the engines to run; empty: all but model without --model
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg.starts_with("--repeat=")) {
      repeat = std::max(1, std::atoi(arg.c_str() + 9));
    } else if (arg.starts_with("--runs=")) {
      runs = std::max(1, std::atoi(arg.c_str() + 7));
    } else if (arg.starts_with("--model=")) {
      g_model.name = arg.substr(8);
    } else if (arg.starts_with("--threads=")) {
      g_model.threads = std::max(1, std::atoi(arg.c_str() + 10));
    } else if (arg.starts_with("--engines=")) {
      engines = "," + arg.substr(10) + ",";
    } else if (arg.starts_with("--")) {
      usage();
    } else {
      args.push_back(arg);
    }
  }
  if (args.size() < 3 || args.size() % 2 != 1) usage();
  auto runs_engine = [&](const Engine& e) {
    if (e.model && g_model.name.empty()) return false;
    return engines.empty() || engines.find(std::string(",") + e.name + ",") != std::string::npos;
  };
  const std::string outdir = args[0];
  ::mkdir(outdir.c_str(), 0755);

  struct Summary {
    std::string file;
    const Engine* engine;
    rozu::tools::Score score;
    double rate;
    std::string key;
    std::string input;
  };
  std::vector<Summary> summaries;
  std::printf("%-22s %-9s %-7s %-14s %7s %9s %11s\n", "file", "engine", "mode", "document", "exact",
              "chars", "sentences/s");
  for (size_t f = 1; f + 1 < args.size(); f += 2) {
    auto key = rozu::tools::load_key(args[f]);
    if (!key || key->empty()) {
      std::fprintf(stderr, "quality_bench: cannot read the key %s\n", args[f].c_str());
      return 1;
    }
    const std::string& input = args[f + 1];
    for (const Engine& engine : kEngines) {
      if (!runs_engine(engine)) continue;
      for (const Mode& mode : kModes) {
        for (const Reading& reading : kReadings) {
          // The model's runs are slow: the program's default mode and reading alone.
          if (engine.model &&
              (mode.flag != nullptr || reading.reading != DocumentReading::kDocument))
            continue;
          const std::string output = outdir + "/" + file_stem(input) + "-" + engine.name + "-mode" +
                                     mode.name[0] + "-" + reading.name + ".txt";
          const double seconds =
              run_child(input, output, mode.flag, engine, reading.reading, outdir);
          if (seconds < 0) {
            std::fprintf(stderr, "quality_bench: the run on %s failed (see %s/run.log)\n",
                         input.c_str(), outdir.c_str());
            return 1;
          }
          const rozu::tools::Score score =
              rozu::tools::score_output(*key, sjis_to_utf8(read_file(output)));
          const double rate = rozu::tools::per_second(static_cast<size_t>(score.items), seconds);
          std::printf("%-22s %-9s %-7s %-14s %7.3f %9.3f %11.0f\n", file_stem(input).c_str(),
                      engine.name, mode.name, reading.name, score.exact_rate(),
                      score.character_rate(), rate);
          if (mode.flag == nullptr && reading.reading == DocumentReading::kDocument)
            summaries.push_back({file_stem(input), &engine, score, rate, args[f], input});
        }
      }
    }
  }

  // Each file and engine as the program converts by default, with the oracle of its lists.
  std::printf("\n%-22s %-9s %7s %9s %10s %11s\n", "file", "engine", "exact", "chars", "oracle@10",
              "sentences/s");
  for (const Summary& s : summaries) {
    // The model reorders the search's lists without adding to them: its oracle is the
    // combined engine's.
    const std::string listed =
        s.engine->model ? "-" : std::to_string(oracle(s.engine->kind, s.key, s.input)).substr(0, 5);
    std::printf("%-22s %-9s %7.3f %9.3f %10s %11.1f\n", s.file.c_str(), s.engine->name,
                s.score.exact_rate(), s.score.character_rate(), listed.c_str(), s.rate);
  }
  struct rusage usage {};
  ::getrusage(RUSAGE_CHILDREN, &usage);
  std::printf("\npeak memory of a run: %.1f MB\n\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
  if (!runs_engine(kEngines[0]) || !runs_engine(kEngines[1])) return 0;

  // Speed: the first input N times over, mode 0, the configurations taking turns.
  const std::string input = args[2];
  std::string text = read_file(input);
  if (!text.empty() && text.back() != '\n') text += "\r\n";
  std::string many;
  for (int i = 0; i < repeat; ++i) many += text;
  const std::string big = outdir + "/" + file_stem(input) + "-x" + std::to_string(repeat) + ".txt";
  std::ofstream(big, std::ios::binary) << many;
  const auto items = rozu::tools::load_key(args[1])->size() * static_cast<size_t>(repeat);
  // The engines with the document read, and the trigram as libkkc decodes (the speed before).
  struct Timed {
    const Engine& engine;
    const Reading& reading;
  };
  const Timed timed[] = {
      {kEngines[1], kReadings[0]}, {kEngines[0], kReadings[0]}, {kEngines[0], kReadings[2]}};
  std::vector<std::vector<double>> times(std::size(timed));
  for (int r = 0; r < runs; ++r) {
    for (size_t k = 0; k < std::size(timed); ++k) {
      const double seconds = run_child(big, outdir + "/speed.txt", nullptr, timed[k].engine,
                                       timed[k].reading.reading, outdir);
      if (seconds < 0) return 1;
      times[k].push_back(seconds);
    }
  }
  for (size_t k = 0; k < std::size(timed); ++k) {
    const double seconds = rozu::tools::median(times[k]);
    std::printf(
        "speed: %s x%d, %s, mode 0, %s: %zu sentences in %.3f s (median of %d), "
        "%.0f sentences/s\n",
        file_stem(input).c_str(), repeat, timed[k].engine.name, timed[k].reading.name, items,
        seconds, runs, rozu::tools::per_second(items, seconds));
  }
  return 0;
}
