// A whole run in-process (run_entry of app/entry.h): the input is split into program options, a
// source file and a key script, and rozu runs them with the table engine (--dict), a learning
// file, a screen dump and an output file in the scratch folder.
//
// Input: three bytes of options (-g -r -s -f -k -t -j -x -n, --encoding=utf-8, -l=N, -o-), then
// the source file up to a zero byte, then the keys: each byte a stroke of the key script that
// the run reads (printable ASCII as itself, 0x80 and up a named key, with S- for bit 6, the low
// bytes CTRL letters, {SHIFT-DOWN}, {SHIFT-UP} and half-width kana).
//
// The run is bounded: its key reads by the script (the run ends with status 3 when it has ended)
// and its machine by a step limit (RunLimits), so no input can hang it.
//
// Checks: the run ends with one of the statuses the manual documents (0, 1, 3, 74, 254, 255, and 70
// only for the step limit: any other host error is a finding); run twice, it gives the same
// status, output file, screen, learning file, review (--review) and standard streams, byte for
// byte; and each doubt of the review stands at its line and column in a UTF-8 output file.
// With ROZU_FUZZ_VERBOSE set, each run's status and the start of its standard error are said.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/entry.h"
#include "fuzz/fuzz_support.h"
#include "host/review/review_log.h"
#include "host/script/key_names.h"
#include "host/text/utf8.h"
#include "src/atok/atok_interface.h"
#include "src/atok/atok_modes.h"
#include "src/atok/ems_patch.h"
#include "src/atok/key_code_table.h"
#include "src/console/console_mode.h"
#include "src/console/line_editor.h"
#include "src/console/platform.h"
#include "src/console/status_lines.h"
#include "src/driver/main.h"
#include "src/driver/options.h"
#include "src/driver/pipeline.h"
#include "src/engine/engine_state.h"

namespace {

// Machine steps a run may take. A run over the largest inputs the fuzzer makes takes far fewer;
// a run that reaches it loops without reading keys.
constexpr uint64_t kStepLimit = 2'000'000;

// Readings with more than one candidate give doubts in the review.
const char kDictionary[] =
    "わたし\t私\t渡し\n"
    "がくせい\t学生\n"
    "かんじ\t漢字\t感じ\n"
    "へんかん\t変換\n"
    "にほん\t日本\t二本\n"
    "ご\t語\t後\n"
    "は\t葉\t歯\n"
    "き\t木\t気\n";

// Every module of the program back to the state before a run, as a new process has it.
void reset_program() {
  rozu::reset_options();
  rozu::reset_driver_state();
  rozu::reset_pipeline();
  rozu::reset_engine_state();
  rozu::reset_atok_interface();
  rozu::reset_atok_modes();
  rozu::reset_ems_patch();
  rozu::reset_key_code_table();
  rozu::reset_console();
  rozu::reset_line_editor();
  rozu::reset_status_lines();
  rozu::attach_machine(nullptr);
}

std::string key_script(std::string_view keys) {
  std::string script;
  const auto& names = rozu::host::kScriptKeyNames;
  for (size_t i = 0; i < keys.size(); ++i) {
    const auto b = static_cast<uint8_t>(keys[i]);
    if (b >= 0x80) {
      script += (b & 0x40) != 0 ? "{S-" : "{";
      script += names[(b & 0x3F) % names.size()].name;
      script += "}";
    } else if (b >= 0x20 && b < 0x7F) {
      script += b == '{' ? "{{" : std::string(1, static_cast<char>(b));
    } else if (b >= 1 && b <= 26) {
      script += "{C-" + std::string(1, static_cast<char>('A' + b - 1)) + "}";
    } else if (b == 27) {
      script += "{SHIFT-DOWN}";
    } else if (b == 28) {
      script += "{SHIFT-UP}";
    } else if (i + 1 < keys.size()) {
      // Half-width kana U+FF61 to U+FF9F, from the next byte.
      const auto kana = static_cast<char32_t>(0xFF61 + static_cast<uint8_t>(keys[++i]) % 63);
      script += static_cast<char>(0xE0 | (kana >> 12));
      script += static_cast<char>(0x80 | ((kana >> 6) & 0x3F));
      script += static_cast<char>(0x80 | (kana & 0x3F));
    }
  }
  return script;
}

struct Run {
  int status = -1;
  std::string out, screen, learning, review, stdout_bytes, stderr_bytes;
  bool operator==(const Run&) const = default;
};

// A doubt of the review whose text does not stand at its place in the UTF-8 output `out`, or
// nothing.
std::string misplaced(const rozu::host::ReviewLog& log, const std::string& out) {
  std::vector<std::u32string> lines(1);
  for (char32_t c : rozu::host::utf8_to_u32(out)) {
    if (c == U'\n') {
      lines.emplace_back();
    } else {
      lines.back() += c;
    }
  }
  for (const rozu::host::ReviewEntry& e : log.doubts()) {
    const std::u32string text = rozu::host::utf8_to_u32(e.text);
    const auto line = static_cast<size_t>(e.place.line);
    const auto column = static_cast<size_t>(e.place.column);
    if (line < 1 || line > lines.size() || column < 1 ||
        lines[line - 1].compare(column - 1, text.size(), text) != 0) {
      return e.text + " at " + std::to_string(line) + ":" + std::to_string(column);
    }
  }
  return {};
}

Run run(const std::vector<std::string>& words, bool utf8) {
  for (const char* name : {"out.txt", "screen.txt", "learning", "review.txt"}) {
    rozu::fuzz::remove_file(rozu::fuzz::scratch(name));
  }
  reset_program();
  std::vector<std::string> copy = words;
  std::vector<char*> argv;
  for (std::string& w : copy) argv.push_back(w.data());
  argv.push_back(nullptr);
  Run r;
  std::string wrong_place;
  const rozu::host::ReviewHook check_review = [&](const rozu::host::ReviewLog& log) {
    if (utf8) wrong_place = misplaced(log, rozu::fuzz::read_file(rozu::fuzz::scratch("out.txt")));
  };
  {
    rozu::fuzz::CaughtStreams caught;
    r.status = rozu::host::run_entry(static_cast<int>(copy.size()), argv.data(), nullptr,
                                     rozu::host::RunLimits{kStepLimit}, check_review);
    caught.release();
    r.stdout_bytes = caught.out();
    r.stderr_bytes = caught.err();
  }
  reset_program();
  r.out = rozu::fuzz::read_file(rozu::fuzz::scratch("out.txt"));
  r.screen = rozu::fuzz::read_file(rozu::fuzz::scratch("screen.txt"));
  r.learning = rozu::fuzz::read_file(rozu::fuzz::scratch("learning"));
  r.review = rozu::fuzz::read_file(rozu::fuzz::scratch("review.txt"));
  FUZZ_CHECK(wrong_place.empty(), "a doubt of the review is not where it says: %s",
             wrong_place.c_str());
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  rozu::fuzz::original_stderr();
  rozu::fuzz::write_file(rozu::fuzz::scratch("dict.txt"), kDictionary);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rozu::fuzz::Input in(data, size);
  const uint8_t flags = in.byte();
  const uint8_t more = in.byte();
  const uint8_t start_line = in.byte();
  const std::string source(in.until('\0'));
  const std::string keys = key_script(in.rest());
  rozu::fuzz::write_file(rozu::fuzz::scratch("in.txt"), source);
  rozu::fuzz::write_file(rozu::fuzz::scratch("keys.txt"), keys);

  std::vector<std::string> words = {"rozu",
                                    "--keys=" + rozu::fuzz::scratch("keys.txt"),
                                    "--dict=" + rozu::fuzz::scratch("dict.txt"),
                                    "--learn=" + rozu::fuzz::scratch("learning"),
                                    "--screen=" + rozu::fuzz::scratch("screen.txt"),
                                    "--review=" + rozu::fuzz::scratch("review.txt")};
  if (more & 1) words.push_back("--encoding=utf-8");
  const char* const letters[] = {"-g", "-r", "-s", "-f", "-k", "-t", "-j", "-x"};
  for (int i = 0; i < 8; ++i) {
    if (flags & (1 << i)) words.push_back(letters[i]);
  }
  if (more & 2) words.push_back("-n");
  if (more & 4) words.push_back("-l=" + std::to_string(start_line % 8));
  words.push_back((more & 8) != 0 ? "-o-" : "-o=" + rozu::fuzz::scratch("out.txt"));
  words.push_back(rozu::fuzz::scratch("in.txt"));

  const bool utf8 = (more & 1) != 0;
  const Run first = run(words, utf8);
  if (std::getenv("ROZU_FUZZ_VERBOSE") != nullptr) {
    dprintf(rozu::fuzz::original_stderr(), "status %d, output %zu bytes, stderr: %.200s\n",
            first.status, first.out.size(), first.stderr_bytes.c_str());
  }
  const bool step_limit = first.stderr_bytes.find("step limit") != std::string::npos;
  switch (first.status) {
    case 0:
    case 1:
    case 3:
    case 74:  // the review could not be written
    case 254:
    case 255:
      break;
    case 70:
      FUZZ_CHECK(step_limit, "a host error: %s", first.stderr_bytes.c_str());
      break;
    default:
      rozu::fuzz::finding("the run ended with status %d, which the manual does not document: %s",
                          first.status, first.stderr_bytes.c_str());
  }
  const Run second = run(words, utf8);
  FUZZ_CHECK(first == second,
             "the same run twice differs: status %d/%d, output %zu/%zu bytes, screen %s, "
             "learning %s, review %s, stdout %s, stderr %s",
             first.status, second.status, first.out.size(), second.out.size(),
             first.screen == second.screen ? "same" : "differs",
             first.learning == second.learning ? "same" : "differs",
             first.review == second.review ? "same" : "differs",
             first.stdout_bytes == second.stdout_bytes ? "same" : "differs",
             first.stderr_bytes == second.stderr_bytes ? "same" : "differs");
  return 0;
}
