// run_bench: times the whole program converting a file, start-up included, as
// `rozu --batch -g -r -f -o=OUT INPUT` runs it, with our decoder or libkkc's behind the input
// method, and prints seconds, sentences per second, peak RSS and how the two engines' outputs
// compare.
//
//   run_bench [--engine=decoder|libkkc|both] [--repeat=N] [--runs=K] INPUT.txt OUTDIR
//
// --repeat makes the input INPUT's lines N times over (written once into OUTDIR as input-xN.txt);
// both engines convert that same file, so that their figures, start-up included, divide like by
// like; its sentences are its lines that are not empty. Each engine runs K times (default 3), the
// engines alternating so that the machine's noise falls on both alike. Every run is a child process
// of its own (the program keeps its state in module-level variables), timed from fork to wait4, its
// peak RSS taken from wait4. Before the runs each engine also converts an empty file and a file of
// INPUT's first line, K times each: their medians are the fixed cost (fork, start-up, model
// loading, the program's set-up and ends; the one-line run also pays for the first touch of the
// model's pages, which our decoder maps lazily), and the rates are given both with it and net of
// the one-line run: (sentences - 1) / (seconds - one-line seconds).
//
// The learning file is OUTDIR/learning-ENGINE, removed before every run so that nothing learnt
// carries over. Each run's output goes to OUTDIR/out-ENGINE.txt, its console and messages to
// OUTDIR/ENGINE.log; a run whose output differs from the engine's first is reported as drift.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/entry.h"
#include "host/conversion/converter.h"
#include "tools/bench_figures.h"
#include "tools/decoder/kkc_converter.h"

namespace {

using rozu::tools::median;
using rozu::tools::per_second;

using namespace rozu::host;

enum class Engine { kDecoder, kLibkkc };

const char* engine_name(Engine engine) { return engine == Engine::kDecoder ? "decoder" : "libkkc"; }

void say(const std::string& line) { std::fprintf(stderr, "run_bench: %s\n", line.c_str()); }

[[noreturn]] void usage() {
  std::fputs(
      "usage: run_bench [--engine=decoder|libkkc|both] [--repeat=N] [--runs=K] INPUT.txt "
      "OUTDIR\n",
      stderr);
  std::exit(2);
}

// The file's bytes; nullopt with errno set when it cannot be read.
std::optional<std::string> read_file(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  if (S_ISDIR(info.st_mode)) {
    errno = EISDIR;
    return std::nullopt;
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  std::ostringstream text;
  text << file.rdbuf();
  if (file.bad()) return std::nullopt;
  return text.str();
}

bool write_file(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << bytes;
  return static_cast<bool>(file.flush());
}

// The text's lines without their line ends (CR LF or LF).
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    size_t next = end == std::string::npos ? text.size() : end + 1;
    if (end == std::string::npos) end = text.size();
    if (end > at && text[end - 1] == '\r') --end;
    lines.push_back(text.substr(at, end - at));
    at = next;
  }
  return lines;
}

// INPUT's bytes `copies` times over; a last line without its end gets the file's own line end.
std::string repeated(std::string text, int copies) {
  if (!text.empty() && text.back() != '\n') {
    text += text.find("\r\n") != std::string::npos ? "\r\n" : "\n";
  }
  std::string out;
  out.reserve(text.size() * static_cast<size_t>(copies));
  for (int i = 0; i < copies; ++i) out += text;
  return out;
}

// --- The child: the Linux entry with the engine of our choice -------------------------------

int child_main(Engine engine, const std::string& input, const std::string& output,
               const std::string& learn) {
  std::vector<std::string> words = {"rozu", "--batch", "--learn=" + learn, "-g",
                                    "-r",   "-f",      "-o=" + output,     input};
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  rozu::host::EngineFactory factory;
  if (engine == Engine::kLibkkc)
    factory = [](std::string* why) { return KkcConverter::create(why); };
  const int status = rozu::host::run_entry(static_cast<int>(words.size()), argv.data(), factory);
  std::fflush(stdout);
  std::fflush(stderr);
  return status;
}

// --- The parent: runs, times and compares ------------------------------------------------------

struct Job {
  Engine engine;
  std::string input;
  std::string output;
  std::string learn;
  std::string log;
};

struct Timing {
  double seconds = 0;
  long peak_rss_kib = 0;
};

// One run in a child process; nullopt (said) when it could not run or did not end with 0.
std::optional<Timing> run_child(const Job& job) {
  ::unlink(job.learn.c_str());
  ::unlink(job.output.c_str());
  std::fflush(stdout);
  std::fflush(stderr);
  auto begin = std::chrono::steady_clock::now();
  pid_t pid = ::fork();
  if (pid < 0) {
    say(std::string("fork: ") + std::strerror(errno));
    return std::nullopt;
  }
  if (pid == 0) {
    int log = ::open(job.log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (log >= 0) {
      ::dup2(log, STDOUT_FILENO);
      ::dup2(log, STDERR_FILENO);
      ::close(log);
    }
    int status = 1;
    try {
      status = child_main(job.engine, job.input, job.output, job.learn);
    } catch (const std::exception& failure) {
      std::fprintf(stderr, "run_bench: %s\n", failure.what());
      std::fflush(stderr);
    }
    ::_exit(status);
  }
  int status = 0;
  rusage usage{};
  pid_t done;
  do {
    done = ::wait4(pid, &status, 0, &usage);
  } while (done < 0 && errno == EINTR);
  Timing timing;
  timing.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  timing.peak_rss_kib = usage.ru_maxrss;
  if (done < 0) {
    say(std::string("wait4: ") + std::strerror(errno));
    return std::nullopt;
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    say(std::string(engine_name(job.engine)) + " run over " + job.input + " " +
        (WIFEXITED(status) ? "ended with status " + std::to_string(WEXITSTATUS(status))
                           : "was killed by signal " + std::to_string(WTERMSIG(status))) +
        "; see " + job.log);
    return std::nullopt;
  }
  return timing;
}

struct Side {
  Engine engine;
  Job empty;
  Job one;
  Job full;
  size_t sentences = 0;
  std::vector<double> empty_seconds;
  std::vector<double> one_seconds;
  std::vector<double> seconds;
  long peak_rss_kib = 0;
  long empty_peak_rss_kib = 0;
  long one_peak_rss_kib = 0;
  std::optional<std::string> first_output;
  int drifted_runs = 0;
  double total() const { return median(seconds); }
  double gross_rate() const { return per_second(sentences, total()); }
  double net_seconds() const { return total() - median(one_seconds); }
  double net_rate() const { return per_second(sentences - 1, net_seconds()); }
};

bool parse_count(const std::string& text, int* out) {
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 1) return false;
  *out = value;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  bool want_decoder = true;
  bool want_libkkc = false;
  int repeat = 1;
  int runs = 3;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--engine=decoder") {
      want_decoder = true;
      want_libkkc = false;
    } else if (arg == "--engine=libkkc") {
      want_decoder = false;
      want_libkkc = true;
    } else if (arg == "--engine=both") {
      want_decoder = want_libkkc = true;
    } else if (arg.starts_with("--repeat=")) {
      if (!parse_count(arg.substr(9), &repeat)) usage();
    } else if (arg.starts_with("--runs=")) {
      if (!parse_count(arg.substr(7), &runs)) usage();
    } else if (arg.starts_with("--")) {
      usage();
    } else {
      files.push_back(arg);
    }
  }
  if (files.size() != 2) usage();
  const std::string& input_path = files[0];
  const std::string& out_dir = files[1];

  std::optional<std::string> input = read_file(input_path);
  if (!input) {
    say("cannot read " + input_path + ": " + std::strerror(errno));
    return 1;
  }
  if (::mkdir(out_dir.c_str(), 0755) != 0 && errno != EEXIST) {
    say("cannot make the directory " + out_dir + ": " + std::strerror(errno));
    return 1;
  }
  // The sentences: the lines that are not empty (an empty line only separates paragraphs).
  size_t lines_once = 0;
  for (const std::string& line : split_lines(*input)) lines_once += !line.empty();
  if (lines_once == 0) {
    say(input_path + " has no lines to convert");
    return 1;
  }

  // The input files: the empty one, the first line, and INPUT repeated.
  const std::string empty_path = out_dir + "/empty.txt";
  const std::string one_path = out_dir + "/one-line.txt";
  const std::string full_path = out_dir + "/input-x" + std::to_string(repeat) + ".txt";
  if (!write_file(full_path, repeated(*input, repeat))) {
    say("cannot write " + full_path);
    return 1;
  }
  if (!write_file(empty_path, "")) {
    say("cannot write " + empty_path);
    return 1;
  }
  const std::string& all = *input;
  if (!write_file(one_path, all.substr(0, std::min(all.size(), all.find('\n') + 1)))) {
    say("cannot write " + one_path);
    return 1;
  }

  std::vector<Side> sides;
  auto add_side = [&](Engine engine) {
    Side side;
    side.engine = engine;
    std::string name = engine_name(engine);
    std::string learn = out_dir + "/learning-" + name;
    std::string log = out_dir + "/" + name + ".log";
    side.empty = {engine, empty_path, out_dir + "/out-" + name + "-empty.txt", learn, log};
    side.one = {engine, one_path, out_dir + "/out-" + name + "-one-line.txt", learn, log};
    side.full = {engine, full_path, out_dir + "/out-" + name + ".txt", learn, log};
    side.sentences = lines_once * static_cast<size_t>(repeat);
    sides.push_back(side);
  };
  // libkkc's side first, so that its runs and ours alternate libkkc, decoder, libkkc, ...
  if (want_libkkc) add_side(Engine::kLibkkc);
  if (want_decoder) add_side(Engine::kDecoder);

  std::printf("input %s: %zu sentences; %zu for each engine (%s)\n", input_path.c_str(), lines_once,
              lines_once * static_cast<size_t>(repeat), full_path.c_str());

  for (int k = 0; k < runs; ++k) {
    for (Side& side : sides) {
      auto empty = run_child(side.empty);
      if (!empty) return 1;
      auto one = run_child(side.one);
      if (!one) return 1;
      side.empty_seconds.push_back(empty->seconds);
      side.one_seconds.push_back(one->seconds);
      side.empty_peak_rss_kib = std::max(side.empty_peak_rss_kib, empty->peak_rss_kib);
      side.one_peak_rss_kib = std::max(side.one_peak_rss_kib, one->peak_rss_kib);
      std::printf(
          "fixed  %d %-7s: empty file %.3f s (peak RSS %ld KiB), one line %.3f s (%ld KiB)\n",
          k + 1, engine_name(side.engine), empty->seconds, empty->peak_rss_kib, one->seconds,
          one->peak_rss_kib);
    }
  }
  for (int k = 0; k < runs; ++k) {
    for (Side& side : sides) {
      auto timing = run_child(side.full);
      if (!timing) return 1;
      side.seconds.push_back(timing->seconds);
      side.peak_rss_kib = std::max(side.peak_rss_kib, timing->peak_rss_kib);
      std::optional<std::string> output = read_file(side.full.output);
      if (!output) {
        say("cannot read the output " + side.full.output);
        return 1;
      }
      bool drift = false;
      if (!side.first_output) {
        side.first_output = std::move(output);
      } else if (*output != *side.first_output) {
        drift = true;
        ++side.drifted_runs;
      }
      std::printf("run    %d %-7s: %.3f s, %.1f sentences/s, peak RSS %ld KiB%s\n", k + 1,
                  engine_name(side.engine), timing->seconds,
                  per_second(side.sentences, timing->seconds), timing->peak_rss_kib,
                  drift ? "; OUTPUT DIFFERS FROM ITS FIRST RUN" : "");
    }
  }

  std::printf("\nmedians of %d runs:\n", runs);
  for (const Side& side : sides) {
    std::printf(
        "  %-7s: %.3f s for %zu sentences: %.1f sentences/s (%.2f ms each), peak RSS %ld KiB\n",
        engine_name(side.engine), side.total(), side.sentences, side.gross_rate(),
        1000 * side.total() / static_cast<double>(side.sentences), side.peak_rss_kib);
    std::printf("  %-7s  fixed cost: empty file %.3f s (%ld KiB), one line %.3f s (%ld KiB)\n", "",
                median(side.empty_seconds), side.empty_peak_rss_kib, median(side.one_seconds),
                side.one_peak_rss_kib);
    if (side.sentences > 1) {
      std::printf("  %-7s  net of the one-line run: %.1f sentences/s (%.2f ms each)\n", "",
                  side.net_rate(),
                  1000 * side.net_seconds() / static_cast<double>(side.sentences - 1));
    }
  }
  for (const Side& side : sides) {
    std::printf(
        "  %-7s: %s\n", engine_name(side.engine),
        side.drifted_runs == 0
            ? "every run wrote the same output"
            : (std::to_string(side.drifted_runs) + " run(s) differ from the first").c_str());
  }
  if (sides.size() == 2) {
    const Side& theirs = sides[0];
    const Side& ours = sides[1];
    std::printf(
        "ratio of medians (decoder over libkkc, sentences/s): %.1fx with start-up, %.1fx net\n",
        ours.gross_rate() / std::max(theirs.gross_rate(), 1e-9),
        ours.net_rate() / std::max(theirs.net_rate(), 1e-9));
    std::vector<std::string> a = split_lines(*theirs.first_output);
    std::vector<std::string> b = split_lines(*ours.first_output);
    size_t differ = 0;
    const size_t lines = std::max(a.size(), b.size());
    for (size_t i = 0; i < lines; ++i) {
      const std::string* x = i < a.size() ? &a[i] : nullptr;
      const std::string* y = i < b.size() ? &b[i] : nullptr;
      differ += (x == nullptr || y == nullptr) ? (x != y) : (*x != *y);
    }
    bool same = *theirs.first_output == *ours.first_output;
    std::printf("outputs %s: %zu of %zu lines differ\n", same ? "byte-identical" : "differ", differ,
                lines);
  }
  return 0;
}
