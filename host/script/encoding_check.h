// The look at the program's input file that the Linux entry takes before the run, so that a file
// in the wrong encoding is refused or named before the screen is taken over.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace rozu::host {

struct EncodingCheck {
  enum class Verdict {
    kFine,       // nothing to say (also when the file cannot be read: the program says so)
    kRefused,    // --encoding=utf-8 and a line has no Shift_JIS form: the run must not start
    kLooksUtf8,  // Shift_JIS expected, but the file is plainly UTF-8: a warning
  };
  Verdict verdict = Verdict::kFine;
  std::string message;  // one line, without "rozu: " and without a line feed
};

// Checks the file at `path` as the program's text stream will read it (up to a 0x1A byte).
// With `utf8_files` every line must turn into Shift_JIS: the first line that does not gives
// kRefused with "NAME: line L, column C: ..." (NAME as given). Without it, a file that is plainly
// UTF-8 (valid UTF-8 with non-ASCII bytes that is not valid Shift_JIS, or that holds characters
// of three or four UTF-8 bytes, which valid Shift_JIS holds only by accident) gives kLooksUtf8
// with a message that names --encoding=utf-8.
EncodingCheck check_input_encoding(const std::string& path, bool utf8_files);

// The input file the program will open, found among its arguments (program_args[0] is the
// program name) as the program finds it: the arguments for which `is_option` (the program's own
// rule, handed in by the Linux entry) is false. nullopt unless there is exactly one such argument
// (the program refuses the command line otherwise).
std::optional<std::string> program_input_name(const std::vector<char*>& program_args,
                                              bool (*is_option)(const char*));

}  // namespace rozu::host
