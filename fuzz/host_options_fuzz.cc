// The host's command line (host/script/host_options.h): the words of the input, split at zero
// bytes, after argv[0].
//
// Checks: the same words give the same result; the program gets argv[0] and, unchanged and in
// order, every word that is no host option (those that do not begin with "--", and every word
// after the first lone "--"); the host options may stand anywhere: the same words with the host
// options moved to the front, then "--", then the program's words, give the same result; a
// refused command line says why in one line, and an unknown option is one of the words taken as
// host options; the program's input name found among the program's words is the one word that
// is no option.
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "host/script/encoding_check.h"
#include "host/script/host_options.h"
#include "src/driver/options.h"

namespace {

constexpr size_t kMostWords = 64;

// The words of argv (after argv[0]) split as the host options are meant to be: the host options
// in order, and the program's words after argv[0], in order.
struct Split {
  std::vector<char*> host;
  std::vector<char*> program;
};

Split split_words(const std::vector<char*>& argv) {
  Split split;
  split.program.push_back(argv[0]);
  bool ended = false;
  for (size_t i = 1; i < argv.size(); ++i) {
    const std::string_view word = argv[i];
    if (ended || !word.starts_with("--")) {
      split.program.push_back(argv[i]);
    } else if (word == "--") {
      ended = true;
    } else {
      split.host.push_back(argv[i]);
    }
  }
  return split;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rozu::fuzz::Input in(data, size);
  std::vector<std::string> words = {"rozu"};
  while (!in.empty() && words.size() < kMostWords) words.emplace_back(in.until('\0'));
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  const Split split = split_words(argv);
  const int argc = static_cast<int>(argv.size());
  argv.push_back(nullptr);

  std::string error;
  auto options = rozu::host::parse_host_options(argc, argv.data(), &error);
  std::string error_again;
  auto again = rozu::host::parse_host_options(argc, argv.data(), &error_again);
  FUZZ_CHECK(options == again && error == error_again,
             "the same command line parsed twice differs");

  // The host options first, then "--" and the program's words: the same command line.
  std::string separator = "--";
  std::vector<char*> front = {argv[0]};
  front.insert(front.end(), split.host.begin(), split.host.end());
  front.push_back(separator.data());
  front.insert(front.end(), split.program.begin() + 1, split.program.end());
  const int front_argc = static_cast<int>(front.size());
  front.push_back(nullptr);
  std::string front_error;
  auto in_front = rozu::host::parse_host_options(front_argc, front.data(), &front_error);
  FUZZ_CHECK(options == in_front && error == front_error,
             "moving the host options to the front changes the result (\"%s\", \"%s\")",
             error.c_str(), front_error.c_str());

  if (!options) {
    FUZZ_CHECK(!error.empty() && error.back() != '\n', "a refusal without a one-line reason");
    const std::string unknown = "unknown option ";
    if (error.rfind(unknown, 0) == 0) {
      const std::string tail = " (rozu --help lists the options)";
      FUZZ_CHECK(error.size() > unknown.size() + tail.size() &&
                     error.compare(error.size() - tail.size(), tail.size(), tail) == 0,
                 "an unknown option without the pointer to --help: %s", error.c_str());
      const std::string word =
          error.substr(unknown.size(), error.size() - unknown.size() - tail.size());
      bool taken = false;
      for (const char* host : split.host) taken = taken || word == host;
      FUZZ_CHECK(taken, "\"%s\" is called an unknown option but was no host option", word.c_str());
    }
    return 0;
  }
  const std::vector<char*>& program = options->program_args;
  FUZZ_CHECK(program == split.program, "the program got %zu words, not the %zu that are its own",
             program.size(), split.program.size());
  FUZZ_CHECK(!(options->batch && !options->keys_path.empty()), "--batch with --keys accepted");

  auto input = rozu::host::program_input_name(program, &rozu::is_option_argument);
  size_t names = 0;
  for (size_t i = 1; i < program.size(); ++i) names += !rozu::is_option_argument(program[i]);
  FUZZ_CHECK(input.has_value() == (names == 1), "%zu input names, but program_input_name %s", names,
             input ? "found one" : "found none");
  if (input) FUZZ_CHECK(!rozu::is_option_argument(input->c_str()), "the input name is an option");
  return 0;
}
