// The manual page renders without a single groff warning and tells what it must; --help points
// to the program's own usage.
#include <gtest/gtest.h>

#include <string>

#include "src/driver/credit.h"
#include "tests/app/app_run.h"

namespace rozu::app_test {
namespace {

// Renders the manual page with groff and asks the built program for its --help and --version, then
// looks for fixed texts in what comes back. The page's .TH line is also compared with the version
// and the credit's year, so a release that changes either must change the page too.
class Manual : public AppRun {};

TEST_F(Manual, RendersWithoutWarnings) {
  const std::string page = std::string(ROZU_SOURCE_DIR) + "/man/rozu.1";
  // -ww: every warning; -k: the page is UTF-8 (preconv, as man does).
  RunResult run = run_command({"groff", "-ww", "-k", "-man", "-Tutf8", "-P-cbou", page});
  // groff can warn and still exit with 0, so the empty standard error is what proves that no
  // warning came.
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  // Each text must stand unbroken on one rendered line, as find does not allow for a wrap. The
  // -P-cbou above keeps colour, bold and underline codes from splitting the words.
  for (const char* text : {"SYNOPSIS",
                           "PROGRAM OPTIONS",
                           "HOST OPTIONS",
                           "INPUT LINES",
                           "%% PASSAGES",
                           "KEYS",
                           "FILES",
                           "ENCODINGS",
                           "STANDARD OUTPUT AND ERROR",
                           "EXIT STATUS",
                           "EXAMPLES",
                           "--encoding=shift_jis|utf-8",
                           "--existing=overwrite|append",
                           "--review=FILE",
                           "rozu --batch --review=memo.review -g memo.txt",
                           "Usage: ROZU [-options] <入力ファイル名> [-o=出力ファイル名]",
                           "-k   かな漢字変換モード（ﾃﾞﾌｫﾙﾄ: ローマ字漢字変換モード）",
                           "-l+N",
                           "-o+",
                           "F12           XFER",
                           "rozu memo.txt",
                           "rozu --batch -g -r memo.txt",
                           "rozu --encoding=utf-8 -o=memo.out memo.txt",
                           "rozu -g memo.txt --batch --existing=overwrite",
                           "rozu: unknown option --word (rozu --help lists the options)",
                           "rozu: indexing the dictionaries (once) …"}) {
    EXPECT_NE(run.out.find(text), std::string::npos) << text;
  }
}

TEST_F(Manual, HelpListsTheHostOptionsAndPointsToTheProgramsUsage) {
  RunResult run = rozu({"--help"});
  EXPECT_EQ(run.status, 0);
  // Two of these texts hold a line break, so wrapping the help anew fails the test even with the
  // same words.
  for (const char* text :
       {"--keys=FILE", "--screen=FILE", "--dict=FILE", "--learn=FILE", "--batch",
        "--encoding=shift_jis|utf-8", "--existing=overwrite|append", "--review=FILE", "--no-ime",
        "--version", "`rozu` without arguments shows the\nprogram's own usage", "rozu(1)",
        "Every argument that begins with -- is a\nhost option, before or after the program's "
        "arguments",
        "rozu -g memo.txt --batch --existing=overwrite"}) {
    EXPECT_NE(run.out.find(text), std::string::npos) << text;
  }
}

// The page's footer names the version --version shows and the year of the title bar's credit.
TEST_F(Manual, TheFooterAgreesWithTheProgram) {
  const std::string page = read_file(std::string(ROZU_SOURCE_DIR) + "/man/rozu.1");
  const size_t th = page.find("\n.TH ");
  // Without this stop, npos + 1 would wrap to 0 and the page's first line would be taken for the
  // footer.
  ASSERT_NE(th, std::string::npos);
  const std::string footer = page.substr(th + 1, page.find('\n', th + 1) - th - 1);
  RunResult version = rozu({"--version"});
  const std::string shown = version.out.substr(0, version.out.find('\n'));  // "rozu 1.21"
  const std::string credit = CREDIT_TEXT;
  // The credit must end in its four-digit year.
  const std::string year = credit.substr(credit.size() - 4);
  // The whole line is compared, quotes and blanks too: 2026 and "rozu 1.21" need .TH ROZU 1 "2026"
  // "rozu 1.21" "User Commands".
  EXPECT_EQ(footer, ".TH ROZU 1 \"" + year + "\" \"" + shown + "\" \"User Commands\"");
}

}  // namespace
}  // namespace rozu::app_test
