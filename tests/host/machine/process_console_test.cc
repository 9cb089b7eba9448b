/*
 * Feeds console writes through ConsoleTransform and compares what comes out for a terminal and for
 * a file, in several character sets. A terminal keeps ordinary escape sequences and loses the
 * PC-9801 mode switches; a file loses both. Shift_JIS text is converted to the named character set
 * where that set can hold it.
 */
#include "host/machine/process_console.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rozu::host {
namespace {

// One transform takes all the writes in turn, because it holds an unfinished sequence or two-byte
// character until a later write completes it.
std::string shown(const std::vector<std::string>& writes, bool terminal, const char* charset) {
  ConsoleTransform t(terminal, charset);
  std::string out;
  for (const std::string& w : writes) out += t.feed(w);
  return out;
}

TEST(ConsoleTransform, ToATerminalInUtf8) {
  struct Case {
    const char* name;
    std::vector<std::string> writes;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {"ASCII passes", {"abc\n"}, "abc\n"},
      {"function-key line off eaten", {"a\033[>1hb"}, "ab"},
      {"function-key line on eaten", {"\033[>1l"}, ""},
      {"other PC-9801 mode switches eaten", {"\033[>5h\033[>3l\033[>1;5h"}, ""},
      {"sequence split over writes", {"x\033[", ">1", "h", "y"}, "xy"},
      {"sequence split byte by byte", {"\033", "[", ">", "1", "l"}, ""},
      {"colours pass", {"\033[33m*\033[0m\033[m"}, "\033[33m*\033[0m\033[m"},
      {"a clear puts the cursor home", {"\033[2J\033[7m"}, "\033[H\033[2J\033[7m"},
      {"near miss passes", {"\033[>1m\033[>2h"}, "\033[>1m"},
      {"ESC ESC", {"\033\033[>1h!"}, "\033!"},
      {"Shift_JIS to UTF-8", {"\x82\xA0\x8A\xBF"}, "あ漢"},
      {"two-byte character split", {"x\x82", "\xA0y"}, "xあy"},
      {"half-width kana", {"\xB6"}, "ｶ"},
      {"NEC row 13", {"\x87\x40"}, "①"},
      {"lead byte without its second", {"\x82\n"}, "\xEF\xBF\xBD\n"},
      {"Shift_JIS next to a sequence", {"\x82\xA0\033[>1h\x82\xA2"}, "あい"},
  };
  // After ESC [ > the final letter decides: the sequences ending in h or l vanish, while the one
  // ending in m passes.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(shown(c.writes, true, "UTF-8"), c.shown);
  }
}

TEST(ConsoleTransform, ToAFileNoSequencesAtAll) {
  EXPECT_EQ(shown({"\033[33m * \x92\x86\x8E~\033[0m\n"}, false, "UTF-8"), " * 中止\n");
  // The second sequence is split across writes and must vanish too, leaving only the newline
  // behind it.
  EXPECT_EQ(shown({"\033[2J\033[7m  ROZU", "\033[", "0m\n"}, false, "UTF-8"), "  ROZU\n");
  EXPECT_EQ(shown({"\033[>1h\033[>1l"}, false, "UTF-8"), "");
}

TEST(ConsoleTransform, InTheLocalesCharacterSet) {
  const std::string sjis = "\x82\xA0\x8A\xBF\xB6\n";  // あ漢ｶ
  EXPECT_EQ(shown({sjis}, false, "utf8"), "あ漢ｶ\n");
  // EUC-JP puts 0x8E before a half-width kana, so the single byte B6 becomes two.
  EXPECT_EQ(shown({sjis}, false, "EUC-JP"), "\xA4\xA2\xB4\xC1\x8E\xB6\n");
  // The C locale holds no Japanese, and a Shift_JIS one needs nothing: the program's bytes stay.
  EXPECT_EQ(shown({sjis, "\033[>1h"}, true, "ANSI_X3.4-1968"), sjis);
  EXPECT_EQ(shown({sjis}, false, "SHIFT_JIS"), sjis);
  EXPECT_EQ(shown({"\x87\x40"}, false, "EUC-JP"), "?");  // ① is no EUC-JP character
}

}  // namespace
}  // namespace rozu::host
