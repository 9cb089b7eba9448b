// neural_bench: candidates' scores by our masked-model scorer, the peer of
// tools/neural/reference_scores.py (transformers) on the same input.
//
//   neural_bench [--model=NAME|DIR] [--threads=N] [--differing] [--span-share=S] [--limit=N]
//       BENCH.jsonl > ours.txt
//
// --span-share is the share of the all-at-once log-likelihood (default the program's; 0 gives the
// pseudo-log-likelihood alone, 1 the all-at-once one).
// The model is found as rozu's --model finds it: a hub name in the Hugging Face cache
// (FacebookAI/xlm-roberta-base by default, downloaded when missing) or a folder holding
// config.json, model.safetensors and sentencepiece.bpe.model. BENCH.jsonl holds one {"before":
// "...", "candidates": ["...", ...]} a line. Prints one JSON array of scores a line, then on
// standard error the lines, seconds and lines a second of the scoring alone (loading left out), the
// masked rows, the load time and the peak memory.

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "host/neural/candidate_scorer.h"
#include "host/neural/linear.h"
#include "host/neural/masked_lm.h"
#include "host/neural/math_threads.h"
#include "tools/bench_figures.h"

namespace {

using rozu::host::neural::MaskedLm;
using rozu::host::neural::MaskedLmScorer;
using rozu::host::neural::MaskedTokens;

struct Line {
  std::string before;
  std::vector<std::string> candidates;
};

int usage() {
  std::fprintf(
      stderr,
      "usage: neural_bench [--model=NAME|DIR] [--threads=N] [--differing] [--span-share=S] "
      "[--limit=N] BENCH.jsonl\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string model_dir = "FacebookAI/xlm-roberta-base", input;
  int threads = 0;
  std::size_t limit = 0;
  double span_share = rozu::host::neural::kSpanShare;
  MaskedTokens which = MaskedTokens::kAll;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg.starts_with("--model=")) {
      model_dir = arg.substr(8);
    } else if (arg.starts_with("--threads=")) {
      threads = std::stoi(std::string(arg.substr(10)));
    } else if (arg.starts_with("--limit=")) {
      limit = std::stoul(std::string(arg.substr(8)));
    } else if (arg.starts_with("--span-share=")) {
      span_share = std::stod(std::string(arg.substr(13)));
    } else if (arg == "--differing") {
      which = MaskedTokens::kDiffering;
    } else if (!arg.starts_with("--") && input.empty()) {
      input = arg;
    } else {
      return usage();
    }
  }
  if (input.empty()) return usage();

  std::vector<Line> lines;
  std::ifstream in(input);
  if (!in) {
    std::fprintf(stderr, "neural_bench: %s: cannot be read\n", input.c_str());
    return 1;
  }
  for (std::string text; std::getline(in, text) && (limit == 0 || lines.size() < limit);) {
    if (text.empty()) continue;
    const auto item = nlohmann::json::parse(text, nullptr, false);
    if (item.is_discarded() || !item.contains("before") || !item.contains("candidates")) {
      std::fprintf(stderr, "neural_bench: %s: line %zu is not a scoring item\n", input.c_str(),
                   lines.size() + 1);
      return 1;
    }
    lines.push_back(
        {item["before"].get<std::string>(), item["candidates"].get<std::vector<std::string>>()});
  }

  const auto load_start = std::chrono::steady_clock::now();
  rozu::host::neural::set_math_threads(threads);
  std::string why;
  const auto files = rozu::host::neural::find_model_files(model_dir, &why);
  const auto model = files ? MaskedLm::open(*files, &why) : nullptr;
  if (!model) {
    std::fprintf(stderr, "neural_bench: %s\n", why.c_str());
    return 1;
  }
  const double load_ms = rozu::tools::ms_since(load_start);
  MaskedLmScorer scorer(*model, which, span_share);

  const auto start = std::chrono::steady_clock::now();
  for (const auto& line : lines) {
    const auto scores = scorer.score(line.before, line.candidates);
    std::cout << nlohmann::json(scores).dump() << '\n';
  }
  const double seconds = rozu::tools::ms_since(start) / 1000.0;
  std::fprintf(stderr,
               "neural_bench: %zu lines in %.2f s: %.2f lines/s (%d threads, %s tokens, %zu "
               "masked rows, %s); load %.0f ms; peak memory %.0f MB\n",
               lines.size(), seconds, rozu::tools::per_second(lines.size(), seconds),
               threads > 0 ? threads : rozu::host::neural::default_math_threads(),
               which == MaskedTokens::kAll ? "all" : "differing", scorer.rows_scored(),
               rozu::host::neural::kernels::linear_path_name().c_str(), load_ms,
               static_cast<double>(rozu::tools::peak_rss_kib()) / 1024.0);
  return 0;
}
