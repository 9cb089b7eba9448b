// tune_weights: fits the joint search's weights (host/search/weights.h) on development files.
//
//   tune_weights [--folds=K] [--nbest=N] [--iterations=I] [--write=FILE] [--outputs=DIR]
//                KEY.jsonl INPUT.txt [KEY.jsonl INPUT.txt ...]
//
// Each INPUT (romaji source lines, Shift_JIS, one item a line) is converted as the input method
// converts it under `rozu -g -r`: the first blank of a line and each run of two-byte text are
// conversion points, each piece is converted after the words committed before it in the file,
// and its first path is committed. For every
// piece the joint search's N best paths (default 16) are kept with their features; the weights
// are then fitted on those lists by coordinate ascent on the lines' exact matches plus their
// character accuracy (a file of n lines weighs (largest / n)^P a line, P 0.5 by default
// (--balance), so that a small set still counts). The lists are made again with the new weights and
// merged with the old ones, I times (default 3). Then K-fold cross-validation (default 5; folds by
// document, the same for every file, so that a sentence and its spaced form fall in one fold) fits
// the weights again without each fold and scores it on that fold. It prints, for each file, the
// cross-validated and the full figures on the lists, and the weights as a table; --write=FILE
// writes the table as the source of weights.h; --outputs=DIR writes each file's first paths under
// the fitted weights, one line per item, for a check against the program's own output.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "host/conversion/decoder_converter.h"
#include "host/search/features.h"
#include "host/search/weights.h"
#include "host/text/utf8.h"
#include "tools/bench_score.h"
#include "tools/dev_run.h"

namespace {

using namespace rozu::host;
using rozu::host::search::Features;
using rozu::host::search::kFeatureCount;
using rozu::tools::KeyItem;

struct Candidate {
  std::string output;
  Features features;
};

struct Piece {
  std::vector<Candidate> candidates;
};

struct Line {
  std::size_t file = 0;
  int fold = 0;
  double weight = 1.0;
  std::vector<std::size_t> pieces;  // in the pieces of its file
  const KeyItem* key = nullptr;
};

struct DevFile {
  rozu::tools::DevSet set;
  std::vector<Piece> pieces;  // every piece of every line, in order
  std::vector<Line> lines;
};

[[noreturn]] void usage() {
  std::fputs(
      "usage: tune_weights [--folds=K] [--nbest=N] [--iterations=I] [--method=loglinear|ascent] "
      "[--l2=X] [--balance=P] [--drop=FEATURE,...] [--write=FILE] [--outputs=DIR] KEY.jsonl "
      "INPUT.txt [KEY.jsonl INPUT.txt ...]\n",
      stderr);
  std::exit(2);
}

// The document an item belongs to: its index up to '#'.
int fold_of(const std::string& index, int folds) {
  const std::string document = index.substr(0, index.find('#'));
  std::uint32_t h = 2166136261u;
  for (char c : document) h = (h ^ static_cast<std::uint8_t>(c)) * 16777619u;
  return static_cast<int>(h % static_cast<std::uint32_t>(folds));
}

// The `nbest` best paths of the converter's joint search for `reading` after `context`, with
// their scores and features.
// Converts a file as a run does, keeping each piece's n-best list (merged into what it had);
// returns the first paths, one line per item.
std::vector<std::string> generate(DevFile& file, const Features& weights, int nbest) {
  std::string why;
  rozu::host::EngineOptions options;
  options.weights = weights;
  std::unique_ptr<DecoderConverter> converter = DecoderConverter::create(options, &why);
  if (converter == nullptr || !converter->combined()) {
    std::fprintf(stderr, "tune_weights: no joint search: %s\n", why.c_str());
    std::exit(1);
  }
  const bool fresh = file.pieces.empty();
  if (fresh) {
    file.lines.assign(file.set.key.size(), Line{});
    for (std::size_t i = 0; i < file.lines.size(); ++i) file.lines[i].key = &file.set.key[i];
  }
  std::size_t next_piece = 0;
  return rozu::tools::convert_dev_set(*converter, file.set, [&](const rozu::tools::PieceVisit& v) {
    if (fresh) {
      file.pieces.emplace_back();
      file.lines[v.item].pieces.push_back(file.pieces.size() - 1);
    }
    Piece& piece = file.pieces[next_piece++];
    if (!v.copied.empty()) {
      if (piece.candidates.empty()) piece.candidates.push_back({v.copied, Features{}});
      return;
    }
    for (search::ScoredPath& p : rozu::tools::scored_paths(*converter, v.reading, nbest)) {
      std::string text = decoder::output_of(p.path);
      bool known = false;
      for (Candidate& c : piece.candidates) {
        if (c.output == text) {
          c.features = p.features;
          known = true;
        }
      }
      if (!known) piece.candidates.push_back({std::move(text), p.features});
    }
    if (std::getenv("TUNE_DUMP") != nullptr) {
      std::fprintf(stderr, "piece %s\n", v.reading.c_str());
      for (const Candidate& c : piece.candidates) {
        std::fprintf(stderr, "  %8.3f %s |", search::dot(weights, c.features), c.output.c_str());
        for (double x : c.features) std::fprintf(stderr, " %.2f", x);
        std::fprintf(stderr, "\n");
      }
    }
  });
}

// Scores lines under a weight vector: a line's output is its pieces' best candidates joined.
// Features left out of a fit (--drop): their weight stays 0.
Features g_kept = [] {
  Features f{};
  f.fill(1.0);
  return f;
}();

class Objective {
 public:
  explicit Objective(const std::vector<DevFile>& files) : files_(files) {}

  struct Figures {
    double objective = 0.0;
    std::vector<int> exact;          // by file
    std::vector<double> characters;  // by file
    std::vector<int> lines;
  };

  // Over the lines whose fold is `fold` (held == true) or is not (held == false); every line
  // when fold < 0.
  Figures evaluate(const Features& w, int fold, bool held) {
    Figures fig;
    fig.exact.assign(files_.size(), 0);
    fig.characters.assign(files_.size(), 0.0);
    fig.lines.assign(files_.size(), 0);
    for (std::size_t f = 0; f < files_.size(); ++f) {
      const DevFile& file = files_[f];
      for (std::size_t l = 0; l < file.lines.size(); ++l) {
        const Line& line = file.lines[l];
        if (fold >= 0 && (line.fold == fold) != held) continue;
        std::string key = std::to_string(f) + ":" + std::to_string(l);
        std::string output;
        for (std::size_t p : line.pieces) {
          const Piece& piece = file.pieces[p];
          std::size_t best = 0;
          double best_score = HUGE_VAL;
          for (std::size_t c = 0; c < piece.candidates.size(); ++c) {
            const double s = search::dot(w, piece.candidates[c].features);
            if (s < best_score) {
              best_score = s;
              best = c;
            }
          }
          key += "," + std::to_string(best);
          output += piece.candidates[best].output;
        }
        auto it = cache_.find(key);
        if (it == cache_.end()) {
          bool exact = false;
          const double chars = rozu::tools::line_accuracy(
              *line.key, rozu::tools::normalise(utf8_to_u32(output)), &exact);
          it = cache_.emplace(key, std::make_pair(exact, chars)).first;
        }
        fig.exact[f] += it->second.first ? 1 : 0;
        fig.characters[f] += it->second.second;
        ++fig.lines[f];
        fig.objective += line.weight * ((it->second.first ? 1.0 : 0.0) + it->second.second);
      }
    }
    return fig;
  }

  // Whether some choice of candidates makes the line exact (the oracle of the lists).
  bool reachable(const DevFile& file, const Line& line) const {
    std::vector<std::string> outputs = {""};
    for (std::size_t p : line.pieces) {
      std::vector<std::string> next;
      for (const std::string& o : outputs) {
        for (const Candidate& c : file.pieces[p].candidates) next.push_back(o + c.output);
      }
      if (next.size() > 4096) next.resize(4096);
      outputs = std::move(next);
    }
    for (const std::string& o : outputs) {
      bool exact = false;
      rozu::tools::line_accuracy(*line.key, rozu::tools::normalise(utf8_to_u32(o)), &exact);
      if (exact) return true;
    }
    return false;
  }

  // A log-linear model over each piece's list: a candidate's probability goes with
  // exp(-score), and the fit puts it on the piece's best candidates (those that make the line
  // exact, else closest to it, the line's other pieces at their best), with an L2 penalty
  // `l2` on the weights of the features scaled to unit spread; Adam steps. The weights come
  // back scaled so that the trigram's is 1.
  Features fit_loglinear(int fold, double l2) {
    struct Example {
      const Piece* piece;
      std::vector<char> gold;
      double weight;
    };
    std::vector<Example> examples;
    for (const DevFile& file : files_) {
      for (const Line& line : file.lines) {
        if (fold >= 0 && line.fold == fold) continue;
        std::vector<std::size_t> choice(line.pieces.size(), 0);
        std::vector<std::vector<double>> quality(line.pieces.size());
        for (int round = 0; round < 2; ++round) {
          for (std::size_t p = 0; p < line.pieces.size(); ++p) {
            const Piece& piece = file.pieces[line.pieces[p]];
            quality[p].assign(piece.candidates.size(), 0.0);
            double best = -1.0;
            for (std::size_t c = 0; c < piece.candidates.size(); ++c) {
              std::string output;
              for (std::size_t q = 0; q < line.pieces.size(); ++q)
                output += file.pieces[line.pieces[q]].candidates[q == p ? c : choice[q]].output;
              bool exact = false;
              const double chars = rozu::tools::line_accuracy(
                  *line.key, rozu::tools::normalise(utf8_to_u32(output)), &exact);
              quality[p][c] = chars + (exact ? 1.0 : 0.0);
              if (quality[p][c] > best + 1e-12) {
                best = quality[p][c];
                choice[p] = c;
              }
            }
          }
        }
        for (std::size_t p = 0; p < line.pieces.size(); ++p) {
          const auto& q = quality[p];
          if (q.size() < 2) continue;
          const double best = *std::max_element(q.begin(), q.end());
          const double worst = *std::min_element(q.begin(), q.end());
          if (best - worst < 1e-9) continue;
          Example e{&file.pieces[line.pieces[p]], std::vector<char>(q.size()), line.weight};
          for (std::size_t c = 0; c < q.size(); ++c) e.gold[c] = q[c] > best - 1e-9;
          examples.push_back(std::move(e));
        }
      }
    }
    // The spread of each feature within the lists.
    Features spread{};
    double count = 0.0;
    for (const Example& e : examples) {
      Features mean{};
      for (const Candidate& c : e.piece->candidates) search::add_to(mean, c.features);
      const double n = static_cast<double>(e.piece->candidates.size());
      for (const Candidate& c : e.piece->candidates) {
        for (std::size_t k = 0; k < kFeatureCount; ++k) {
          const double d = c.features[k] - mean[k] / n;
          spread[k] += d * d;
        }
        count += 1.0;
      }
    }
    for (double& v : spread) v = v > 0 ? std::sqrt(v / count) : 1.0;
    Features theta{};
    theta[search::kTrigramCost] = spread[search::kTrigramCost];
    theta[search::kSecondCost] = spread[search::kSecondCost];
    theta[search::kSecondLinks] = spread[search::kSecondLinks];
    Features m{}, v{};
    const double rate = 0.05;
    double total_weight = 0.0;
    for (const Example& e : examples) total_weight += e.weight;
    std::vector<double> score;
    for (std::size_t k = 0; k < kFeatureCount; ++k) theta[k] *= g_kept[k];
    for (int step = 1; step <= 400; ++step) {
      Features grad{};
      for (const Example& e : examples) {
        const auto& cs = e.piece->candidates;
        score.resize(cs.size());
        double low = HUGE_VAL;
        for (std::size_t c = 0; c < cs.size(); ++c) {
          double s = 0.0;
          for (std::size_t k = 0; k < kFeatureCount; ++k)
            s += theta[k] * cs[c].features[k] / spread[k];
          score[c] = s;
          low = std::min(low, s);
        }
        double z = 0.0, zg = 0.0;
        Features ex{}, eg{};
        for (std::size_t c = 0; c < cs.size(); ++c) {
          const double p = std::exp(low - score[c]);
          z += p;
          if (e.gold[c]) zg += p;
          for (std::size_t k = 0; k < kFeatureCount; ++k) {
            const double x = cs[c].features[k] / spread[k];
            ex[k] += p * x;
            if (e.gold[c]) eg[k] += p * x;
          }
        }
        for (std::size_t k = 0; k < kFeatureCount; ++k)
          grad[k] += e.weight * (ex[k] / z - eg[k] / zg);
      }
      for (std::size_t k = 0; k < kFeatureCount; ++k) {
        // The loss is -log P(gold): its gradient is E_p[x] - E_gold[x] on the scores' sign.
        const double g = -grad[k] / total_weight + l2 * theta[k];
        m[k] = 0.9 * m[k] + 0.1 * g;
        v[k] = 0.999 * v[k] + 0.001 * g * g;
        const double mh = m[k] / (1 - std::pow(0.9, step));
        const double vh = v[k] / (1 - std::pow(0.999, step));
        theta[k] -= rate * mh / (std::sqrt(vh) + 1e-8) * g_kept[k];
      }
    }
    Features w{};
    for (std::size_t k = 0; k < kFeatureCount; ++k) w[k] = theta[k] / spread[k];
    const double scale = w[search::kTrigramCost] > 0 ? w[search::kTrigramCost] : 1.0;
    for (double& x : w) x /= scale;
    return w;
  }

  // Coordinate ascent from each of a few fixed starts, the best of them on the lines it fits
  // (the trigram's weight stays: scores only compare). No start depends on the data.
  Features fit(int fold) {
    Features best{};
    double best_objective = -HUGE_VAL;
    for (double second : {0.5, 1.0, 2.0, 4.0}) {
      Features start{};
      start[search::kTrigramCost] = 1.0;
      start[search::kSecondCost] = second;
      start[search::kSecondLinks] = second;
      const Features w = ascend(start, fold);
      const double o = evaluate(w, fold, false).objective;
      if (o > best_objective) {
        best_objective = o;
        best = w;
      }
    }
    return best;
  }

  Features ascend(Features w, int fold) {
    static constexpr double kSteps[] = {0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1.0, 2.0, 4.0};
    double best = evaluate(w, fold, false).objective;
    for (int round = 0; round < 8; ++round) {
      bool moved = false;
      for (std::size_t k = 1; k < kFeatureCount; ++k) {
        if (g_kept[k] == 0.0) continue;
        const double here = w[k];
        double best_value = here;
        std::vector<double> values = {0.0};
        for (double s : kSteps) {
          values.push_back(here + s);
          values.push_back(here - s);
        }
        for (double v : values) {
          if ((k == search::kSecondCost || k == search::kSecondLinks) && v < 0) continue;
          w[k] = v;
          const double o = evaluate(w, fold, false).objective;
          if (o > best + 1e-9) {
            best = o;
            best_value = v;
            moved = true;
          }
        }
        w[k] = best_value;
      }
      if (!moved) break;
    }
    return w;
  }

 private:
  const std::vector<DevFile>& files_;
  std::unordered_map<std::string, std::pair<bool, double>> cache_;
};

void print_weights(std::FILE* out, const Features& w, const std::string& options) {
  std::fprintf(out,
               "// The joint search's weights, one per feature (features.h). Written by "
               "tools/tune_weights\n// from the development files; run it again after a change to "
               "the features or the models.\n// Options of the run that wrote them: %s\n"
               "#pragma once\n\n#include \"host/search/features.h\"\n\n"
               "namespace rozu::host::search {\n\ninline constexpr Features kWeights = {\n",
               options.empty() ? "none" : options.c_str());
  for (std::size_t k = 0; k < kFeatureCount; ++k)
    std::fprintf(out, "    %.4g,  // %s\n", w[k], search::kFeatureNames[k]);
  std::fprintf(out, "};\n\n}  // namespace rozu::host::search\n");
}

}  // namespace

int main(int argc, char** argv) {
  int folds = 5;
  int nbest = 16;
  int iterations = 3;
  std::string write;
  std::string outputs_dir;
  std::string method = "loglinear";
  double l2 = 0.001;
  double balance = 0.5;  // a file of n lines weighs (largest / n)^balance a line
  std::string drop;
  std::string options;  // as given, for the table's header
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.starts_with("--") && !arg.starts_with("--write=") && !arg.starts_with("--outputs="))
      options += (options.empty() ? "" : " ") + arg;
    if (arg.starts_with("--folds=")) {
      folds = std::max(2, std::atoi(arg.c_str() + 8));
    } else if (arg.starts_with("--nbest=")) {
      nbest = std::max(2, std::atoi(arg.c_str() + 8));
    } else if (arg.starts_with("--iterations=")) {
      iterations = std::max(0, std::atoi(arg.c_str() + 13));
    } else if (arg.starts_with("--write=")) {
      write = arg.substr(8);
    } else if (arg.starts_with("--method=")) {
      method = arg.substr(9);
      if (method != "loglinear" && method != "ascent") usage();
    } else if (arg.starts_with("--drop=")) {
      drop = "," + arg.substr(7) + ",";
    } else if (arg.starts_with("--balance=")) {
      balance = std::atof(arg.c_str() + 10);
    } else if (arg.starts_with("--l2=")) {
      l2 = std::atof(arg.c_str() + 5);
    } else if (arg.starts_with("--outputs=")) {
      outputs_dir = arg.substr(10);
    } else if (arg.starts_with("--")) {
      usage();
    } else {
      args.push_back(arg);
    }
  }
  if (args.empty() || args.size() % 2 != 0) usage();
  for (std::size_t k = 0; k < kFeatureCount; ++k) {
    if (drop.find("," + std::string(search::kFeatureNames[k]) + ",") != std::string::npos)
      g_kept[k] = 0.0;
  }
  std::vector<DevFile> files(args.size() / 2);
  std::size_t largest = 0;
  for (std::size_t f = 0; f < files.size(); ++f) {
    std::string error;
    auto set = rozu::tools::load_dev_set(args[2 * f], args[2 * f + 1], &error);
    if (!set) {
      std::fprintf(stderr, "tune_weights: %s\n", error.c_str());
      return 1;
    }
    files[f].set = std::move(*set);
    largest = std::max(largest, files[f].set.sources.size());
  }

  Features weights = search::kWeights;
  for (std::size_t k = 0; k < kFeatureCount; ++k) weights[k] *= g_kept[k];
  auto run_all = [&](const Features& w, bool keep_outputs) {
    std::vector<std::vector<std::string>> outs(files.size());
    std::vector<std::thread> threads;
    for (std::size_t f = 0; f < files.size(); ++f)
      threads.emplace_back([&, f] { outs[f] = generate(files[f], w, nbest); });
    for (auto& t : threads) t.join();
    for (std::size_t f = 0; f < files.size(); ++f) {
      for (Line& line : files[f].lines) {
        line.file = f;
        line.fold = fold_of(line.key->index, folds);
        line.weight = std::pow(
            static_cast<double>(largest) / static_cast<double>(files[f].lines.size()), balance);
      }
      if (keep_outputs && !outputs_dir.empty()) {
        std::ofstream out(outputs_dir + "/" + files[f].set.name + ".txt", std::ios::binary);
        for (const std::string& o : outs[f]) out << o << '\n';
      }
    }
  };
  for (int it = 0; it < iterations; ++it) {
    run_all(weights, false);
    Objective objective(files);
    const auto before = objective.evaluate(weights, -1, false);
    weights = method == "ascent" ? objective.fit(-1) : objective.fit_loglinear(-1, l2);
    const auto after = objective.evaluate(weights, -1, false);
    std::fprintf(stderr, "iteration %d: objective %.1f -> %.1f\n", it + 1, before.objective,
                 after.objective);
  }
  run_all(weights, true);
  Objective objective(files);
  const auto full = objective.evaluate(weights, -1, false);
  std::vector<int> cv_exact(files.size(), 0);
  std::vector<double> cv_chars(files.size(), 0.0);
  for (int fold = 0; fold < folds; ++fold) {
    const Features w = method == "ascent" ? objective.fit(fold) : objective.fit_loglinear(fold, l2);
    const auto held = objective.evaluate(w, fold, true);
    for (std::size_t f = 0; f < files.size(); ++f) {
      cv_exact[f] += held.exact[f];
      cv_chars[f] += held.characters[f];
    }
  }
  std::printf("%-22s %7s %7s %9s %9s %7s %7s\n", "file", "cv", "full", "cv chars", "chars",
              "oracle", "lines");
  for (std::size_t f = 0; f < files.size(); ++f) {
    const double n = static_cast<double>(files[f].lines.size());
    int reachable = 0;
    for (const Line& line : files[f].lines)
      reachable += objective.reachable(files[f], line) ? 1 : 0;
    std::printf("%-22s %7.3f %7.3f %9.4f %9.4f %7.3f %7zu\n", files[f].set.name.c_str(),
                cv_exact[f] / n, full.exact[f] / n, cv_chars[f] / n, full.characters[f] / n,
                reachable / n, files[f].lines.size());
  }
  print_weights(stdout, weights, options);
  if (!write.empty()) {
    std::FILE* out = std::fopen(write.c_str(), "w");
    if (out == nullptr) {
      std::fprintf(stderr, "tune_weights: cannot write %s\n", write.c_str());
      return 1;
    }
    print_weights(out, weights, options);
    std::fclose(out);
  }
  return 0;
}
