// The console's drawing as the --screen dump shows it: frames with their joins and a window's
// text with a full-width character.
#include "host/script/screen_dump.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "src/console/screen_writer.h"
#include "src/console/text_screen.h"
#include "src/console/window.h"
#include "tests/console/console_fixture.h"

namespace rozu {
namespace {

std::vector<std::string> rows_of(const std::string& dump) {
  std::vector<std::string> rows;
  std::istringstream in(dump);
  for (std::string row; std::getline(in, row);) rows.push_back(row);
  return rows;
}

using ScreenDumpTest = ConsoleTest;

TEST_F(ScreenDumpTest, OverlappingFramesAndWindowTextShowWithTheirJoins) {
  console_init();
  clear_screen();
  set_colour(7);
  ASSERT_EQ(draw_frame(1, 1, 10, 5), 0);
  ASSERT_EQ(draw_frame(5, 3, 15, 8), 0);
  define_window(2, 2, 9, 2);
  window_put_string("ab\x82\xA0");  // "ab" and the hiragana a
  std::vector<std::string> rows = rows_of(host::screen_dump(m()));
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(rows[0], "┌────────┐");
  EXPECT_EQ(rows[1], "│abあ    │");
  EXPECT_EQ(rows[2], "│   ┌────┼────┐");
  EXPECT_EQ(rows[3], "│   │    │    │");
  EXPECT_EQ(rows[4], "└───┼────┘    │");
  EXPECT_EQ(rows[5], "    │         │");
  EXPECT_EQ(rows[7], "    └─────────┘");
  EXPECT_EQ(rows[24], "");
}

}  // namespace
}  // namespace rozu
