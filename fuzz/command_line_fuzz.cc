// The program's command line (parse_command_line of src/driver/options.h): the words of the
// input, split at zero bytes, after argv[0], on a machine whose standard error is caught.
//
// Checks: a bad command line ends the program with status 1 after the usage screen, never with
// another status; a good one leaves every setting in its range, counts the words that are no
// option and keeps the last of them (cut to a name buffer) as the input name; the same words
// parsed twice leave the same settings.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "fuzz/program_options.h"
#include "host/machine/dos_streams.h"
#include "host/machine/machine.h"
#include "src/console/platform.h"
#include "src/driver/options.h"

namespace {

constexpr size_t kMostWords = 64;

class Caught : public rozu::host::ConsoleSink {
 public:
  void write(int fd, const char* bytes, size_t n) override {
    (fd == 2 ? err : out).append(bytes, n);
  }
  std::string out;
  std::string err;
};

struct Parsed {
  int status = -1;  // -1: returned
  char input[rozu::NAME_BUFFER_SIZE] = "";
  char output[rozu::NAME_BUFFER_SIZE] = "";
  int count = 0;
  rozu::RunOptions options;
  std::string err;
};

void parse(std::vector<std::string> words, Parsed* p) {
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  // One machine for the process: building one costs more than the parse.
  static rozu::host::Machine& machine = *new rozu::host::Machine;
  Caught caught;
  machine.set_console(&caught);
  rozu::attach_machine(&machine);
  rozu::reset_options();
  try {
    rozu::parse_command_line(static_cast<int>(words.size()), argv.data(), p->input, p->output,
                             &p->count);
  } catch (const rozu::host::ProgramTerminated& end) {
    p->status = end.status;
  }
  machine.streams().flush_all();
  machine.set_console(nullptr);
  rozu::attach_machine(nullptr);
  p->options = rozu::run_options();
  p->err = caught.err;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rozu::fuzz::Input in(data, size);
  std::vector<std::string> words = {"ROZU"};
  while (!in.empty() && words.size() < kMostWords) words.emplace_back(in.until('\0'));

  auto first = std::make_unique<Parsed>();
  auto second = std::make_unique<Parsed>();
  parse(words, first.get());
  parse(words, second.get());
  FUZZ_CHECK(first->status == second->status && first->count == second->count &&
                 std::strcmp(first->input, second->input) == 0 &&
                 std::strcmp(first->output, second->output) == 0 &&
                 rozu::fuzz::same_options(first->options, second->options) &&
                 first->err == second->err,
             "the same command line parsed twice differs");
  if (first->status != -1) {
    FUZZ_CHECK(first->status == 1, "a bad command line ended with status %d", first->status);
    FUZZ_CHECK(!first->err.empty(), "a bad command line ended without the usage screen");
    return 0;
  }
  FUZZ_CHECK(first->err.empty(), "a good command line wrote to standard error");
  rozu::fuzz::check_run_options(first->options);
  int names = 0;
  std::string last;
  for (size_t i = 1; i < words.size(); ++i) {
    if (rozu::is_option_argument(words[i].c_str())) continue;
    ++names;
    last = words[i].c_str();
  }
  FUZZ_CHECK(first->count == names, "%d input names counted, %d given", first->count, names);
  if (last.size() >= rozu::NAME_BUFFER_SIZE) last.resize(rozu::NAME_BUFFER_SIZE - 1);
  FUZZ_CHECK(names == 0 || last == first->input, "the input name is not the last name given");
  return 0;
}
