#include "host/machine/process_console.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rozu::host {
namespace {

TEST(ConsoleTransform, Bytes) {
  struct Case {
    const char* name;
    std::vector<std::string> writes;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {"ASCII passes", {"abc\n"}, "abc\n"},
      {"function-key line off eaten", {"a\033[>1hb"}, "ab"},
      {"function-key line on eaten", {"\033[>1l"}, ""},
      {"sequence split over writes", {"x\033[", ">1", "h", "y"}, "xy"},
      {"sequence split byte by byte", {"\033", "[", ">", "1", "l"}, ""},
      {"other sequences pass", {"\033[33m*\033[0m"}, "\033[33m*\033[0m"},
      {"near miss passes", {"\033[>1m\033[>2h"}, "\033[>1m\033[>2h"},
      {"ESC ESC", {"\033\033[>1h!"}, "\033!"},
      {"Shift_JIS to UTF-8", {"\x82\xA0\x8A\xBF"}, "あ漢"},
      {"two-byte character split", {"x\x82", "\xA0y"}, "xあy"},
      {"half-width kana", {"\xB6"}, "ｶ"},
      {"NEC row 13", {"\x87\x40"}, "①"},
      {"lead byte without its second", {"\x82\n"}, "\xEF\xBF\xBD\n"},
      {"Shift_JIS next to a sequence", {"\x82\xA0\033[>1h\x82\xA2"}, "あい"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConsoleTransform t;
    std::string shown;
    for (const std::string& w : c.writes) shown += t.feed(w);
    EXPECT_EQ(shown, c.shown);
  }
}

}  // namespace
}  // namespace rozu::host
