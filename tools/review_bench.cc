// review_bench: how well the review of --review points at the conversions that are wrong.
//
//   review_bench [--out=DIR] [--model=NAME|DIR [--threads=N]] KEY.jsonl INPUT.txt [...]
//
// For every INPUT (romaji source lines, an empty line between items) it runs
// `rozu --batch --encoding=shift_jis -g -r -f --review=REVIEW -o=OUT INPUT` with the default
// engine (and the pretrained model of --model, with --threads, when given) in a child process,
// and once more without --review, which must write the same output
// (both times are printed). It scores each output line against KEY as the benchmark's scorer does
// (a line is wrong when it is not exactly an expected output) and sets the review beside it:
//
//   lines     the share of output lines with a flag (an entry of the review), the share of the
//             wrong lines with a flag, and the share of the flagged lines that are wrong;
//   chars     the same for characters: the share of the output's characters inside an entry, the
//             share of the wrong characters (the edits to the nearest expected output) inside
//             one, and the share of the characters inside entries that are wrong;
//   caught    the share of the wrong lines among the 10%, 20%, ... 50% of the lines least sure,
//             the lines ranked by their least confident clause (whatever the threshold).
//
// Outputs, reviews and logs are kept in DIR (default review-bench).
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/entry.h"
#include "host/conversion/confidence.h"
#include "host/machine/text_cells.h"
#include "host/review/review_log.h"
#include "host/text/utf8.h"
#include "tools/bench_score.h"
#include "tools/child_run.h"
#include "tools/dev_run.h"

namespace {

using namespace rozu::host;
using rozu::tools::file_stem;
using rozu::tools::KeyItem;
using rozu::tools::read_file;

[[noreturn]] void usage() {
  std::fputs(
      "usage: review_bench [--out=DIR] [--model=NAME|DIR [--threads=N]] KEY.jsonl INPUT.txt "
      "[KEY.jsonl INPUT.txt ...]\n",
      stderr);
  std::exit(2);
}

// What a reviewed run leaves: for each output line with a clause on it, its lowest confidence.
using LineConfidence = std::map<long, double>;

// One run of the program in a child process: its seconds, or a negative number when it failed.
// With a review path, the lowest confidence of each line goes to `lines_path` ("LINE VALUE").
double run_child(const std::string& input, const std::string& output, const std::string& review,
                 const std::string& lines_path, const std::string& outdir,
                 const std::vector<std::string>& model) {
  const std::string learn = outdir + "/learning";
  std::remove(learn.c_str());
  std::remove(output.c_str());
  std::vector<std::string> words = {"rozu", "--batch", "--encoding=shift_jis", "--learn=" + learn};
  if (!review.empty()) words.push_back("--review=" + review);
  words.insert(words.end(), model.begin(), model.end());
  for (const char* w : {"-g", "-r", "-f"}) words.emplace_back(w);
  words.push_back("-o=" + output);
  words.push_back(input);
  const ReviewHook keep_lines = [&lines_path](const ReviewLog& log) {
    std::ofstream out(lines_path);
    for (const auto& [line, value] : log.lowest_by_line()) out << line << ' ' << value << '\n';
  };
  return rozu::tools::run_in_child(std::move(words), outdir + "/run.log",
                                   [&keep_lines](int argc, char** argv) {
                                     return run_entry(argc, argv, nullptr, {}, keep_lines);
                                   });
}

// The review's entries as (line, first column, characters), from its lines "NAME:L:C: TEXT ...".
struct Flag {
  long line;
  size_t column;
  size_t length;
};
std::vector<Flag> read_flags(const std::string& review_utf8) {
  std::vector<Flag> flags;
  std::istringstream in(review_utf8);
  for (std::string row; std::getline(in, row);) {
    // The name may hold colons: the numbers are the two fields before ": " and the text.
    const size_t text_at = row.find(": ");
    if (text_at == std::string::npos) continue;
    const size_t column_at = row.rfind(':', text_at - 1);
    const size_t line_at = row.rfind(':', column_at - 1);
    if (column_at == std::string::npos || line_at == std::string::npos) continue;
    std::string text = row.substr(text_at + 2);
    text = text.substr(0, std::min(text.find(" ("), text.find(": ")));
    flags.push_back({std::stol(row.substr(line_at + 1)), std::stoul(row.substr(column_at + 1)) - 1,
                     utf8_to_u32(text).size()});
  }
  return flags;
}

// For each normalised character of `line`, the index of the character of `line` it comes from.
std::vector<size_t> normalised_origins(const std::u32string& line) {
  std::vector<size_t> origins;
  for (size_t i = 0; i < line.size(); ++i) {
    const size_t n = rozu::tools::normalise(line.substr(0, i + 1)).size();
    while (origins.size() < n) origins.push_back(i);
    origins.resize(n, i);
  }
  return origins;
}

// Counts of lines, or characters, of the output.
struct Shares {
  double all = 0;
  double wrong = 0;
  double flagged = 0;
  double wrong_flagged = 0;  // wrong ones that are flagged
  double flagged_wrong = 0;  // flagged ones that are wrong (for lines the same)
  static double of(double part, double whole) { return whole > 0 ? part / whole : 0.0; }
  void print() const {
    std::printf(" %6.3f %6.3f %6.3f |", of(flagged, all), of(wrong_flagged, wrong),
                of(flagged_wrong, flagged));
  }
};

}  // namespace

int main(int argc, char** argv) {
  std::string outdir = "review-bench";
  std::vector<std::string> args, model;  // model: the --model and --threads options passed on
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg.starts_with("--out=")) {
      outdir = arg.substr(6);
    } else if (arg.starts_with("--model=") || arg.starts_with("--threads=")) {
      model.push_back(arg);
    } else if (arg.starts_with("--")) {
      usage();
    } else {
      args.push_back(arg);
    }
  }
  if (args.empty() || args.size() % 2 != 0) usage();
  ::mkdir(outdir.c_str(), 0755);

  std::printf("threshold %.2f; lines and chars: flagged, wrong ones flagged, flagged ones wrong\n",
              kReviewThreshold);
  std::printf(
      "%-18s %5s %6s | %6s %6s %6s | %6s %6s %6s | caught at %3d%% %5d%% %5d%% %5d%% "
      "%5d%% | seconds: %6s %6s\n",
      "file", "lines", "exact", "lines", "wrong", "prec", "chars", "wrong", "prec", 10, 20, 30, 40,
      50, "plain", "review");
  for (size_t f = 0; f + 1 < args.size(); f += 2) {
    auto key = rozu::tools::load_key(args[f]);
    if (!key || key->empty()) {
      std::fprintf(stderr, "review_bench: cannot read the key %s\n", args[f].c_str());
      return 1;
    }
    const std::string& input = args[f + 1];
    const std::string base = outdir + "/" + file_stem(input);
    std::remove((base + ".review").c_str());
    const double plain = run_child(input, base + ".plain.txt", "", "", outdir, model);
    const double reviewed =
        run_child(input, base + ".txt", base + ".review", base + ".lines", outdir, model);
    if (plain < 0 || reviewed < 0) {
      std::fprintf(stderr, "review_bench: the run on %s failed (see %s/run.log)\n", input.c_str(),
                   outdir.c_str());
      return 1;
    }
    const std::string output = sjis_to_utf8(read_file(base + ".txt"));
    if (output != sjis_to_utf8(read_file(base + ".plain.txt"))) {
      std::fprintf(stderr,
                   "review_bench: %s: the output with --review differs from the one without\n",
                   input.c_str());
      return 1;
    }
    const rozu::tools::ItemLines lines = rozu::tools::item_lines(*key, output);
    std::map<long, std::vector<Flag>> flags;
    for (const Flag& flag : read_flags(sjis_to_utf8(read_file(base + ".review"))))
      flags[flag.line].push_back(flag);
    LineConfidence lowest;
    {
      std::ifstream in(base + ".lines");
      long line = 0;
      double value = 0;
      while (in >> line >> value) lowest[line] = value;
    }

    Shares by_line;
    Shares by_char;
    int exact = 0;
    std::vector<std::pair<double, bool>> ranked;  // (lowest confidence, wrong) of each line
    for (size_t i = 0; i < key->size(); ++i) {
      const bool has_line = i < lines.lines.size();
      const std::u32string raw = has_line ? utf8_to_u32(lines.lines[i]) : U"";
      const long number = has_line ? static_cast<long>(lines.numbers[i]) : 0;
      const std::u32string got = rozu::tools::normalise(raw);
      const auto& expected = (*key)[i].expected;
      const bool is_exact = std::find(expected.begin(), expected.end(), got) != expected.end();
      const std::vector<size_t> edits = rozu::tools::line_edits((*key)[i], got);
      exact += is_exact ? 1 : 0;
      std::vector<bool> flagged(raw.size(), false);
      for (const Flag& flag : flags[number]) {
        for (size_t c = flag.column; c < flag.column + flag.length && c < raw.size(); ++c)
          flagged[c] = true;
      }
      const bool line_flagged = !flags[number].empty();
      by_line.all += 1;
      by_line.wrong += is_exact ? 0 : 1;
      by_line.flagged += line_flagged ? 1 : 0;
      by_line.wrong_flagged += line_flagged && !is_exact ? 1 : 0;
      by_line.flagged_wrong = by_line.wrong_flagged;
      const std::vector<size_t> origins = normalised_origins(raw);
      std::vector<bool> wrong(raw.size(), false);
      for (size_t edit : edits) {
        const bool hit = edit < origins.size() && flagged[origins[edit]];
        by_char.wrong += 1;
        by_char.wrong_flagged += hit ? 1 : 0;
        if (edit < origins.size()) wrong[origins[edit]] = true;
      }
      for (size_t c = 0; c < raw.size(); ++c) {
        by_char.all += 1;
        by_char.flagged += flagged[c] ? 1 : 0;
      }
      for (size_t c = 0; c < raw.size(); ++c)
        by_char.flagged_wrong += flagged[c] && wrong[c] ? 1 : 0;
      auto it = lowest.find(number);
      ranked.emplace_back(it == lowest.end() ? 1.0 : it->second, !is_exact);
    }
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::printf("%-18s %5.0f %6.3f |", file_stem(input).c_str(), by_line.all, exact / by_line.all);
    by_line.print();
    by_char.print();
    std::printf(" caught at");
    for (int percent = 10; percent <= 50; percent += 10) {
      const size_t n = (ranked.size() * static_cast<size_t>(percent) + 99) / 100;
      const auto caught = std::count_if(ranked.begin(), ranked.begin() + static_cast<long>(n),
                                        [](const auto& r) { return r.second; });
      std::printf(" %5.3f", Shares::of(static_cast<double>(caught), by_line.wrong));
    }
    std::printf(" | %6.2f %6.2f\n", plain, reviewed);
  }
  return 0;
}
