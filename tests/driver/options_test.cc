/*
 * Checks how the two option parsers change the shared run options. parse_command_line takes
 * separate arguments, also collects file names and ends the run on a bad option, while
 * parse_directive takes one line of text and passes over what it does not accept. Rows that hold
 * for both sit in shared_rows, and each parser's table test adds the rows where they differ.
 * Results are read from run_options, which is global, so table rows have to start from the
 * defaults.
 */
#include "src/driver/options.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/atok/atok_test_support.h"
#include "tests/driver/driver_test_support.h"

namespace rozu {
namespace {

using testing::Args;
using testing::error_line;
using testing::exit_status_of;
using testing::expected_usage;
using testing::ProgramMachine;
using testing::sjis;

// Compares field by field, so a setting added to RunOptions goes unchecked in the tables until it
// gets a line here.
void expect_options(const RunOptions& want) {
  const RunOptions& got = run_options();
  EXPECT_EQ(got.conversion_key, want.conversion_key);
  EXPECT_EQ(got.commit_key, want.commit_key);
  EXPECT_EQ(got.file_output, want.file_output);
  EXPECT_EQ(got.pass_through, want.pass_through);
  EXPECT_EQ(got.auto_commit, want.auto_commit);
  EXPECT_EQ(got.skip_leading_blanks, want.skip_leading_blanks);
  EXPECT_EQ(got.keep_line_breaks, want.keep_line_breaks);
  EXPECT_EQ(got.convert_dot_lines, want.convert_dot_lines);
  EXPECT_EQ(got.input_mode, want.input_mode);
  EXPECT_EQ(got.conversion_mode, want.conversion_mode);
  EXPECT_EQ(got.learning, want.learning);
  EXPECT_EQ(got.atok_setting_7, want.atok_setting_7);
  EXPECT_EQ(got.start_line, want.start_line);
  EXPECT_EQ(got.skip_lines, want.skip_lines);
}

// A setting changed from the defaults (the settings that start at 1 are first set to 0 where a
// row turns them back on, so the row shows an effect).
struct Row {
  std::vector<std::string> options;
  std::function<void(RunOptions&)> before;  // applied to the defaults before parsing
  std::function<void(RunOptions&)> after;   // the expected change
};

void none(RunOptions&) {}

// What parse_command_line leaves for the command line "ROZU" followed by `options`.
struct Parsed {
  char input[NAME_BUFFER_SIZE] = "";
  char output[NAME_BUFFER_SIZE] = "";
  int count = 0;
};

void parse(const std::vector<std::string>& options, Parsed* parsed) {
  std::vector<std::string> args = {"ROZU"};
  args.insert(args.end(), options.begin(), options.end());
  Args a(args);
  parse_command_line(a.argc(), a.argv(), parsed->input, parsed->output, &parsed->count);
}

TEST(Options, RunOptionsDefaults) {
  reset_options();
  RunOptions want;
  want.conversion_key = 0x20;
  want.commit_key = 0x1E;
  // The literal values matter: the option tables compare against a default-constructed RunOptions
  // and could follow a changed default without failing.
  EXPECT_EQ(want.file_output, 1);
  EXPECT_EQ(want.input_mode, 1);
  EXPECT_EQ(want.learning, 1);
  EXPECT_EQ(want.atok_setting_7, 1);
  EXPECT_EQ(want.start_line, 1u);
  EXPECT_EQ(want.skip_lines, 0);
  expect_options(want);
}

// Options that act alike on the command line and on directive lines.
const std::vector<Row>& shared_rows() {
  // Built once and handed out by reference; each table test copies it before adding rows of its
  // own.
  static const std::vector<Row> rows = {
      {{"-k"}, none, [](RunOptions& o) { o.input_mode = 2; }},
      {{"-k", "-k-"}, none, none},
      {{"-t"}, none, [](RunOptions& o) { o.conversion_mode = 1; }},
      {{"-j"}, none, [](RunOptions& o) { o.conversion_mode = 2; }},
      {{"-j", "-t-"}, none, none},
      {{"-t", "-j-"}, none, none},
      {{"-n"}, none, [](RunOptions& o) { o.learning = 0; }},
      {{"-n", "-n-"}, none, none},
      {{"-x"}, none, [](RunOptions& o) { o.conversion_key = 0x00; }},
      {{"-g"}, none, [](RunOptions& o) { o.auto_commit = 1; }},
      {{"-g", "-g-"}, none, none},
      {{"-s"}, none, [](RunOptions& o) { o.skip_leading_blanks = 1; }},
      {{"-s", "-s-"}, none, none},
      {{"-r"}, none, [](RunOptions& o) { o.keep_line_breaks = 1; }},
      {{"-r", "-r-"}, none, none},
      {{"-f"}, none, [](RunOptions& o) { o.convert_dot_lines = 1; }},
      {{"-f", "-f-"}, none, none},
      {{"-o-"}, none, [](RunOptions& o) { o.file_output = 0; }},
      {{"-o-", "-o+"}, none, none},
      {{"-l=25"}, none, [](RunOptions& o) { o.start_line = 25; }},
      {{"-l=abc"}, none, [](RunOptions& o) { o.start_line = 0; }},
      {{"-l=-5"}, none, [](RunOptions& o) { o.start_line = 0xFFFFFFFBu; }},
      {{"/K"}, none, [](RunOptions& o) { o.input_mode = 2; }},
      {{"-K", "-K-"}, none, none},
      {{"/G", "/s", "-R", "-F", "-T", "-N", "-X"},
       none,
       [](RunOptions& o) {
         // Each letter is given once, with slash or hyphen and in either case, to show that the
         // settings add up without disturbing each other.
         o.auto_commit = 1;
         o.skip_leading_blanks = 1;
         o.keep_line_breaks = 1;
         o.convert_dot_lines = 1;
         o.conversion_mode = 1;
         o.learning = 0;
         o.conversion_key = 0;
       }},
      {{"-x", "-x", "-k-"}, none, [](RunOptions& o) { o.conversion_key = 0; }},
      // Long forms of the switch letters other than "letter -" are passed over.
      {{"-gx", "-k--", "-nn", "-t+"}, none, none},
      {{"-L=7"}, none, [](RunOptions& o) { o.start_line = 7; }},
      {{"-O-"}, none, [](RunOptions& o) { o.file_output = 0; }},
  };
  return rows;
}

// Starts from a fresh RunOptions, so a row whose two functions are both none expects the options
// to end at their defaults, as with -k followed by -k-.
RunOptions expected_after(const Row& row) {
  RunOptions want;
  row.before(want);
  row.after(want);
  return want;
}

std::string joined(const std::vector<std::string>& options) {
  std::string s;
  for (const std::string& o : options) s += o + " ";
  return s;
}

TEST(ParseCommandLine, OptionTable) {
  std::vector<Row> rows = shared_rows();
  // Here -l+9 means the same as -l=9; on a directive line the plus form sets skip_lines instead
  // and leaves start_line alone.
  rows.push_back({{"-l+9"}, none, [](RunOptions& o) { o.start_line = 9; }});
  rows.push_back({{"-o=OUT.TXT"}, none, none});
  // The number is read as strtol reads it: blanks and tabs skipped, digits up to another byte.
  rows.push_back({{"-l= \t12x"}, none, [](RunOptions& o) { o.start_line = 12; }});
  rows.push_back({{"-l=+4"}, none, [](RunOptions& o) { o.start_line = 4; }});
  // The number is far above 2147483647 and stops at that value, 0x7FFFFFFF, instead of wrapping
  // round.
  rows.push_back({{"-l=99999999999"}, none, [](RunOptions& o) { o.start_line = 0x7FFFFFFF; }});
  for (const Row& row : rows) {
    SCOPED_TRACE(joined(row.options));
    ProgramMachine pm;
    Parsed parsed;
    parse(row.options, &parsed);
    expect_options(expected_after(row));
    EXPECT_EQ(parsed.count, 0);
    EXPECT_TRUE(pm.console.out[2].empty());
  }
}

TEST(ParseCommandLine, NamesAndTheirCount) {
  struct Case {
    std::vector<std::string> args;
    std::string input, output;
    int count;
  };
  const Case cases[] = {
      {{"memo.txt"}, "memo.txt", "", 1},
      {{"-g", "memo.txt", "-o=out.txt"}, "memo.txt", "out.txt", 1},
      {{"a.txt", "b.txt"}, "b.txt", "", 2},
      {{"a.txt", "a.txt"}, "a.txt", "", 2},
      {{"-o=x", "-O=y"}, "", "y", 0},
      {{"/o=dir/out"}, "", "dir/out", 0},
      {{"/home/user/memo.txt", "-g"}, "/home/user/memo.txt", "", 1},
      {{"/tmp/a=b.txt"}, "/tmp/a=b.txt", "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(joined(c.args));
    ProgramMachine pm;
    Parsed parsed;
    parse(c.args, &parsed);
    EXPECT_EQ(parsed.input, c.input);
    EXPECT_EQ(parsed.output, c.output);
    EXPECT_EQ(parsed.count, c.count);
  }
}

TEST(ParseCommandLine, ANameLongerThanTheBufferIsCutToIt) {
  ProgramMachine pm;
  std::string long_name(NAME_BUFFER_SIZE + 10, 'a');
  Args a({"ROZU", long_name, "-o=" + long_name});
  // Filled with x so that no zero byte is there beforehand: strlen finds the end only if the
  // parser writes the terminator within the buffer.
  std::vector<char> input(NAME_BUFFER_SIZE, 'x');
  std::vector<char> output(NAME_BUFFER_SIZE, 'x');
  int count = 0;
  parse_command_line(a.argc(), a.argv(), input.data(), output.data(), &count);
  // One byte of the buffer goes to the terminator, so 11 of the NAME_BUFFER_SIZE + 10 letters are
  // dropped.
  EXPECT_EQ(std::strlen(input.data()), NAME_BUFFER_SIZE - 1);
  EXPECT_EQ(std::strlen(output.data()), NAME_BUFFER_SIZE - 1);
}

TEST(ParseCommandLine, ErrorsEndTheRunAfterTheUsage) {
  // The leading blank separates the text from the option as typed, which is put directly in front
  // of it.
  const std::string invalid = " というオプションは無効です。";
  struct Case {
    std::vector<std::string> args;
    std::string error;  // UTF-8; empty: usage only
  };
  const Case cases[] = {
      {{"-?"}, ""},
      {{"-h"}, ""},
      {{"/H"}, ""},
      {{"-o="}, "-o= オプションの出力ファイル名が指定されていません。"},
      {{"-l="}, " * -l= オプションの処理開始行番号が指定されていません。"},
      {{"-l+"}, " * -l= オプションの処理開始行番号が指定されていません。"},
      {{"-lx"}, "-lx" + invalid},
      {{"-l"}, "-l" + invalid},
      {{"-ox"}, "-ox" + invalid},
      {{"-o"}, "-o" + invalid},
      {{"-o+x"}, "-o+x" + invalid},
      {{"-x-"}, "-x-" + invalid},
      {{"-%"}, "-%" + invalid},
      {{"-%-"}, "-%-" + invalid},
      {{"-q"}, "-q" + invalid},
      {{"-Qz"}, "-Qz" + invalid},
      {{"-"}, "-" + invalid},
      {{"/"}, "/" + invalid},
      {{"-g", "-q", "-r", "-zz"}, "-q" + invalid},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(joined(c.args));
    ProgramMachine pm;
    Parsed parsed;
    int status = exit_status_of([&] { parse(c.args, &parsed); });
    // Asking for help also ends with status 1; only the missing error line sets -?, -h and /H
    // apart from a refused option.
    EXPECT_EQ(status, 1);
    std::string want = expected_usage();
    if (!c.error.empty()) want += error_line(c.error);
    EXPECT_EQ(pm.console.out[2], want);
    EXPECT_TRUE(pm.console.out[1].empty());
    // The first bad option ends the parse: nothing after it is looked at.
    EXPECT_EQ(run_options().keep_line_breaks, 0);
  }
}

TEST(ParseDirective, OptionTable) {
  std::vector<Row> rows = shared_rows();
  rows.push_back({{"-%"}, none, [](RunOptions& o) { o.pass_through = 1; }});
  rows.push_back({{"-%", "-%-"}, none, none});
  rows.push_back({{"-l+3"}, none, [](RunOptions& o) { o.skip_lines = 3; }});
  rows.push_back({{"-l+0"}, none, none});
  rows.push_back({{"-l+3", "-l=8"}, none, [](RunOptions& o) {
                    o.skip_lines = 3;
                    o.start_line = 8;
                  }});
  // What the command line refuses, a directive line ignores.
  rows.push_back({{"-l=", "-l+", "-lx", "-l", "-o=OUT", "-o", "-ox", "-x-", "-?", "-h", "-q", "-",
                   "memo.txt", "-zz"},
                  none,
                  none});
  for (const Row& row : rows) {
    SCOPED_TRACE(joined(row.options));
    ProgramMachine pm;
    // The whole row becomes one line, and the parser has to split it again. It takes a char
    // pointer, so the text must be a writable copy.
    std::string text = joined(row.options);
    parse_directive(text.data());
    expect_options(expected_after(row));
    EXPECT_TRUE(pm.console.out[2].empty());
  }
}

TEST(ParseDirective, TokensAtBlanksAndTabsAndALineFeedAtTheEnd) {
  ProgramMachine pm;
  // Runs of separators must not produce empty options, and the line feed must end the number 12
  // rather than spoil it.
  char text[] = "  -g\t\t-r   -l=12\n";
  parse_directive(text);
  EXPECT_EQ(run_options().auto_commit, 1);
  EXPECT_EQ(run_options().keep_line_breaks, 1);
  EXPECT_EQ(run_options().start_line, 12u);
  char empty[] = "";
  parse_directive(empty);
  char flag_with_line_feed[] = "-s-\n";
  // Set by hand because the default is already 0 and the clearing would not show. If the line feed
  // counted as part of the option, -s- would become a longer form and could be passed over like
  // -gx.
  run_options().skip_leading_blanks = 1;
  parse_directive(flag_with_line_feed);
  EXPECT_EQ(run_options().skip_leading_blanks, 0);
}

TEST(Usage, ScreenByteForByte) {
  ProgramMachine pm;
  print_usage();
  EXPECT_EQ(pm.console.out[2], expected_usage());
  EXPECT_TRUE(pm.console.out[1].empty());
}

TEST(Usage, ErrorLinesFollowTheUsageWithoutALineFeed) {
  ProgramMachine pm;
  // Reporting only prints: the status is not the 1 of a refused command line, so ending the run is
  // up to the caller.
  EXPECT_EQ(
      exit_status_of([] { report_error(sjis("入力ファイル名が指定されていません。").c_str()); }),
      -1000);
  EXPECT_EQ(pm.console.out[2],
            expected_usage() + error_line("入力ファイル名が指定されていません。"));
  pm.console.out[2].clear();
  report_bad_option("-Q", sjis(" というオプションは無効です。").c_str());
  EXPECT_EQ(pm.console.out[2], expected_usage() + error_line("-Q というオプションは無効です。"));
}

TEST(Usage, VersionTextIsCutFromTheRevisionString) {
  reset_options();
  EXPECT_STREQ(cut_version_text(), "1.21");
  // The second call must give the same text, so cutting has to be repeatable without a reset
  // between.
  EXPECT_STREQ(cut_version_text(), "1.21");
}

}  // namespace
}  // namespace rozu
