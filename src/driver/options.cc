/*
 * Turns command-line arguments and the text of directive lines into changes to the shared
 * RunOptions, and writes the usage screen and error reports. Both parsers go through the same
 * helpers for the short forms and the trailing-minus forms, then handle the line-number and output
 * options themselves. They differ on bad input: the command line reports it and ends the program,
 * while a directive ignores it so that a run in progress continues. Options apply in the order
 * given, so a later one overrides an earlier one that sets the same field.
 */
#include "src/driver/options.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "src/console/runtime.h"
#include "src/driver/credit.h"
#include "src/driver/driver_messages.h"
#include "src/driver/usage_text.h"

namespace rozu {

namespace {

constexpr char REVISION[] = "$Revision: 1.21 $";
// Offsets into REVISION: 11 is the first digit and 15 the blank after the last, leaving the four
// characters "1.21".
constexpr size_t VERSION_END = 15;
constexpr size_t VERSION_START = 11;

// A writable copy, because cut_version_text puts a zero into the text and REVISION is constant.
struct OptionsState {
  char revision[sizeof REVISION];
};

OptionsState make_state() {
  OptionsState s{};
  std::memcpy(s.revision, REVISION, sizeof REVISION);
  return s;
}

OptionsState state = make_state();

char fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool is_switch(char c) { return c == '-' || c == '/'; }

// strtol as a 32-bit long has it: blanks skipped, a sign, decimal digits; saturates at the
// limits of 32 bits.
int32_t to_long(const char* text) {
  long n = std::strtol(text, nullptr, 10);
  // Where long has 64 bits, 5000000000 passes strtol unchanged and becomes 2147483647 here; text
  // without digits gives 0.
  if (n > INT32_MAX) return INT32_MAX;
  if (n < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(n);
}

// The field a letter of f, g, r, s (and % on directive lines) switches on and off.
int16_t* flag_field(char letter) {
  RunOptions& o = run_options();
  switch (letter) {
    case 'f':
      return &o.convert_dot_lines;
    case 'g':
      return &o.auto_commit;
    case 'r':
      return &o.keep_line_breaks;
    case 's':
      return &o.skip_leading_blanks;
    case '%':
      return &o.pass_through;
    default:
      return nullptr;
  }
}

// The long forms "-j-", "-t-", "-k-", "-n-" and the flags' "-X-" (the token is exactly the
// letter and '-'). True when the letter is one of these, whether or not the form matched.
bool apply_minus_form(const char* token, char letter, bool directive) {
  // Callers pass tokens of at least three characters, so token[3] is at worst the closing zero.
  bool exact = token[2] == '-' && token[3] == '\0';
  RunOptions& o = run_options();
  switch (letter) {
    case 'j':
    case 't':
      if (exact) o.conversion_mode = 0;
      return true;
    case 'k':
      if (exact) o.input_mode = 1;
      return true;
    case 'n':
      // The reverse of the flags: plain -n stores 0 and the minus form stores 1.
      if (exact) o.learning = 1;
      return true;
    case '%':
      if (!directive) return false;
      [[fallthrough]];
    case 'f':
    case 'g':
    case 'r':
    case 's':
      if (exact) *flag_field(letter) = 0;
      return true;
    default:
      return false;
  }
}

// The short forms both parsers share. True when the letter is one of them.
bool apply_short_form(char letter) {
  RunOptions& o = run_options();
  switch (letter) {
    case 'x':
      o.conversion_key = 0x00;
      return true;
    case 'f':
    case 'g':
    case 'r':
    case 's':
      *flag_field(letter) = 1;
      return true;
    case 'j':
      o.conversion_mode = 2;
      return true;
    case 't':
      o.conversion_mode = 1;
      return true;
    case 'k':
      o.input_mode = 2;
      return true;
    case 'n':
      o.learning = 0;
      return true;
    default:
      return false;
  }
}

[[noreturn]] void fail_bad_option(const char* argument) {
  report_bad_option(argument, MSG_INVALID_OPTION);
  exit_program(1);
}

[[noreturn]] void fail(const char* message) {
  report_error(message);
  exit_program(1);
}

// Arguments longer than two characters try the minus forms first, then l and o; anything else that
// long is refused, so -x- is an error although -x is valid.
void parse_argument(char* a, char* input_name, char* output_name, int* input_count) {
  if (!is_option_argument(a)) {
    copy_name(input_name, a);
    ++*input_count;
    return;
  }
  char letter = fold(a[1]);
  RunOptions& o = run_options();
  if (std::strlen(a) > 2) {
    if (apply_minus_form(a, letter, false)) return;
    if (letter == 'l') {
      if (a[2] != '=' && a[2] != '+') fail_bad_option(a);
      if (a[3] == '\0') fail(MSG_NO_START_LINE);
      // Here '+' and '=' mean the same, since no line has been read yet that a count could be
      // relative to.
      o.start_line = static_cast<uint32_t>(to_long(a + 3));
      return;
    }
    if (letter == 'o') {
      if (a[2] == '=') {
        if (a[3] == '\0') fail(MSG_NO_OUTPUT_NAME);
        copy_name(output_name, a + 3);
      } else if (std::strcmp(a + 2, "-") == 0) {
        o.file_output = 0;
      } else if (std::strcmp(a + 2, "+") == 0) {
        o.file_output = 1;
      } else {
        fail_bad_option(a);
      }
      return;
    }
    fail_bad_option(a);
  }
  if (apply_short_form(letter)) return;
  if (letter == '?' || letter == 'h') {
    print_usage();
    exit_program(1);
  }
  fail_bad_option(a);
}

// A single '-' or '/' falls through to apply_short_form with a zero letter and changes nothing.
void apply_directive_token(char* token) {
  size_t n = std::strlen(token);
  if (n > 0 && token[n - 1] == '\n') token[--n] = '\0';
  if (!is_switch(token[0])) return;
  char letter = fold(token[1]);
  RunOptions& o = run_options();
  if (n > 2) {
    if (apply_minus_form(token, letter, true)) return;
    if (letter == 'l' && token[3] != '\0') {
      if (token[2] == '+') o.skip_lines = to_long(token + 3);
      if (token[2] == '=') o.start_line = static_cast<uint32_t>(to_long(token + 3));
    } else if (letter == 'o') {
      if (std::strcmp(token + 2, "+") == 0) o.file_output = 1;
      if (std::strcmp(token + 2, "-") == 0) o.file_output = 0;
    }
    return;
  }
  // Handled here and not in apply_short_form, which the command line shares and where -% must stay
  // a bad option.
  if (letter == '%') {
    o.pass_through = 1;
    return;
  }
  apply_short_form(letter);
}

}  // namespace

void copy_name(char* dest, const char* src) {
  size_t n = std::strlen(src);
  if (n >= NAME_BUFFER_SIZE) n = NAME_BUFFER_SIZE - 1;
  std::memmove(dest, src, n);
  dest[n] = '\0';
}

bool is_option_argument(const char* a) {
  if (a[0] == '-') return true;
  if (a[0] != '/') return false;
  // The search for a second '/' stops at the first '=', so slashes inside an option's value don't
  // make it a path.
  const char* end = std::strchr(a, '=');
  if (end == nullptr) end = a + std::strlen(a);
  return std::find(a + 1, end, '/') == end;
}

void parse_command_line(int argc, char** argv, char* input_name, char* output_name,
                        int* input_count) {
  for (int i = 1; i < argc; ++i) parse_argument(argv[i], input_name, output_name, input_count);
}

void parse_directive(char* text) {
  char* rest = text;
  for (;;) {
    rest += std::strspn(rest, " \t");
    if (*rest == '\0') break;
    char* token = rest;
    rest += std::strcspn(rest, " \t");
    // Steps past the separator only when there is one; at the end of the text, rest stays on the
    // zero and the next pass ends the loop.
    if (*rest != '\0') *rest++ = '\0';
    apply_directive_token(token);
  }
}

void print_usage() {
  stream_printf(host::kStderr, USAGE_HEADING_FORMAT, cut_version_text());
  stream_printf(host::kStderr, "%s%s%s", USAGE_HEADING_TITLE, CREDIT_TEXT, USAGE_HEADING_END);
  for (const char* line : USAGE_LINES) {
    // A line starting with '.' ends the table and is not printed.
    if (line[0] == '.') break;
    stream_printf(host::kStderr, "%s\n", line);
  }
}

// Returns to the caller, which has to end the program itself.
void report_error(const char* message) {
  print_usage();
  stream_printf(host::kStderr, " \033[47m * %s\033[m", message);
}

void report_bad_option(const char* argument, const char* text) {
  print_usage();
  stream_printf(host::kStderr, " \033[47m * %s%s\033[m", argument, text);
}

// The pointer leads into the shared state, so reset_options brings the cut-off tail back for
// anyone still holding it; repeated calls are harmless.
const char* cut_version_text() {
  state.revision[VERSION_END] = '\0';
  return state.revision + VERSION_START;
}

void reset_options() {
  run_options() = RunOptions{};
  state = make_state();
}

}  // namespace rozu
