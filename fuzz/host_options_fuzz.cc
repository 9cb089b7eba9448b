// The host's command line (host/script/host_options.h): the words of the input, split at zero
// bytes, after argv[0].
//
// Checks: the same words give the same result; what goes to the program is argv[0] and the words
// after the host options, unchanged and in order; every host option taken begins with "--"; a
// refused command line says why in one line; the program's input name found among the program's
// words is the one word that is no option.
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "host/script/encoding_check.h"
#include "host/script/host_options.h"
#include "src/driver/options.h"

namespace {

constexpr size_t kMostWords = 64;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rozu::fuzz::Input in(data, size);
  std::vector<std::string> words = {"rozu"};
  while (!in.empty() && words.size() < kMostWords) words.emplace_back(in.until('\0'));
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(words.size());

  std::string error;
  auto options = rozu::host::parse_host_options(argc, argv.data(), &error);
  std::string error_again;
  auto again = rozu::host::parse_host_options(argc, argv.data(), &error_again);
  FUZZ_CHECK(options.has_value() == again.has_value() && error == error_again,
             "the same command line parsed twice differs");
  if (!options) {
    FUZZ_CHECK(!error.empty() && error.back() != '\n', "a refusal without a one-line reason");
    return 0;
  }
  const std::vector<char*>& program = options->program_args;
  FUZZ_CHECK(!program.empty() && program[0] == argv[0], "argv[0] is not the program's");
  FUZZ_CHECK(again->program_args == program, "the program's words differ between two parses");
  const size_t taken = static_cast<size_t>(argc) - (program.size() - 1);
  FUZZ_CHECK(program.size() <= static_cast<size_t>(argc), "the program got more words than given");
  for (size_t i = 1; i < program.size(); ++i) {
    FUZZ_CHECK(program[i] == argv[taken + i - 1], "program word %zu is not argv[%zu]", i,
               taken + i - 1);
  }
  for (size_t i = 1; i < taken; ++i) {
    FUZZ_CHECK(std::strncmp(argv[i], "--", 2) == 0, "host option %zu \"%s\" lacks its --", i,
               argv[i]);
  }
  // The host options end at the first word that is not one, unless "--" ended them.
  if (program.size() > 1 && std::strcmp(argv[taken - 1], "--") != 0) {
    const std::string first = program[1];
    FUZZ_CHECK(first.size() < 3 || first.rfind("--", 0) != 0,
               "\"%s\" went to the program though it is written as a host option", first.c_str());
  }
  FUZZ_CHECK(!(options->batch && !options->keys_path.empty()), "--batch with --keys accepted");

  auto input = rozu::host::program_input_name(program, &rozu::is_option_argument);
  size_t names = 0;
  for (size_t i = 1; i < program.size(); ++i) names += !rozu::is_option_argument(program[i]);
  FUZZ_CHECK(input.has_value() == (names == 1), "%zu input names, but program_input_name %s",
             names, input ? "found one" : "found none");
  if (input) FUZZ_CHECK(!rozu::is_option_argument(input->c_str()), "the input name is an option");
  return 0;
}
