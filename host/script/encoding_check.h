// The look at the program's input file that the Linux entry takes before the run: which encoding
// the run's files are in, and whether a file in the wrong encoding must be refused or named
// before the screen is taken over.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/machine/file_encoding.h"
#include "host/machine/sjis_variants.h"

namespace rozu::host {

struct EncodingCheck {
  enum class Verdict {
    kFine,       // nothing to say (also when the file cannot be read: the program says so)
    kRefused,    // the program cannot read the text whole (check_input_text): the run must
                 // not start
    kLooksUtf8,  // Shift_JIS asked for, but the file is plainly UTF-8: a warning
  };
  Verdict verdict = Verdict::kFine;
  std::string message;    // one line, without "rozu: " and without a line feed
  SjisVariants variants;  // UTF-8 files: the forms of kAmbiguousCodes the input uses
};

// The input as the program's text stream will read it: the file's bytes up to a 0x1A byte;
// nullopt when it cannot be read (the program then says so itself).
std::optional<std::string> read_input_text(const std::string& path);

// The encoding of the run's files: `option` (--encoding) when it was given; without it UTF-8 for
// an input that begins with the UTF-8 byte order mark, else what the input's bytes tell
// (classify_text: UTF-8 or Shift_JIS), and for a plain ASCII input, or none that can be read, the
// locale's character set `locale_charset` (encoding_for).
FileEncoding choose_file_encoding(std::optional<FileEncoding> option,
                                  std::optional<std::string_view> input_text,
                                  std::string_view locale_charset);

// Checks the input `text` (read_input_text) of the file called `name` for a run in `encoding`.
// Nothing of it may be lost on the way into the program, so the first fault gives kRefused with
// "NAME: line L, column C: ...": a UTF-16 or UTF-32 byte order mark at the start (which it
// names), and in any line a NUL byte (the program's line reads would end there). UTF-8: every
// line must turn into Shift_JIS, and each code of kAmbiguousCodes the text uses must come in one
// form throughout (its first form decides, in `variants`, what the run writes). Shift_JIS: no
// line may hold a byte that is no Shift_JIS character (sjis_fault: the program would drop it); a
// text that classify_text finds UTF-8 gives kLooksUtf8 with a message that names
// --encoding=shift_jis (only that option makes a UTF-8 input Shift_JIS), as does one that begins
// with the UTF-8 byte order mark (which the message names).
EncodingCheck check_input_text(const std::string& name, std::string_view text,
                               FileEncoding encoding);

// check_input_text for the file at `path` (kFine when it cannot be read).
EncodingCheck check_input_encoding(const std::string& path, bool utf8_files);

// The input file the program will open, found among its arguments (program_args[0] is the
// program name) as the program finds it: the arguments for which `is_option` (the program's own
// rule, handed in by the Linux entry) is false. nullopt unless there is exactly one such argument
// (the program refuses the command line otherwise).
std::optional<std::string> program_input_name(const std::vector<char*>& program_args,
                                              bool (*is_option)(const char*));

}  // namespace rozu::host
