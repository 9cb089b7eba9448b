// The directive-line parser (parse_directive of src/driver/options.h): the option text of a
// directive line, up to the first zero byte, from the default settings or from those the first
// byte of the input picks.
//
// Checks: it never fails and leaves every setting in its range; every option sets a value rather
// than changing one, so the same text applied twice leaves what it left once.
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "fuzz/program_options.h"
#include "src/driver/options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rozu::fuzz::Input in(data, size);
  const uint8_t start = in.byte();
  std::string text(in.until('\0'));

  rozu::reset_options();
  rozu::RunOptions& o = rozu::run_options();
  // Settings a command line may have left before the first directive line.
  if (start & 1) o.auto_commit = 1;
  if (start & 2) o.keep_line_breaks = 1;
  if (start & 4) o.pass_through = 1;
  if (start & 8) o.input_mode = 2;
  if (start & 16) o.conversion_mode = 1;
  if (start & 32) o.learning = 0;
  if (start & 64) o.file_output = 0;
  if (start & 128) o.conversion_key = 0;

  std::string once = text;
  rozu::parse_directive(once.data());
  const rozu::RunOptions after_once = o;
  rozu::fuzz::check_run_options(after_once);
  std::string twice = text;
  rozu::parse_directive(twice.data());
  FUZZ_CHECK(rozu::fuzz::same_options(after_once, o),
             "a directive line applied again changes the settings");
  return 0;
}
