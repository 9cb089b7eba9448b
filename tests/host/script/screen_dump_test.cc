/*
 * Pokes character words straight into a machine's text memory, then compares the dump with the
 * UTF-8 text expected. The dump has one line for each row the text mode shows, with blanks at the
 * end of a row dropped. The last test sends the same text through a file and also tries a path
 * that cannot be opened.
 */
#include "host/script/screen_dump.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <initializer_list>
#include <sstream>

#include "host/machine/machine.h"

namespace rozu::host {
namespace {

void put_row(Machine& machine, int row, std::initializer_list<uint16_t> words) {
  // A row takes 160 bytes, 80 words of two bytes, so row 24 starts at offset 3840 and row 30 at
  // 4800.
  auto offset = static_cast<uint16_t>(row * 160);
  for (uint16_t word : words) {
    machine.poke_word(machine.text_chars_segment(), offset, word);
    offset = static_cast<uint16_t>(offset + 2);
  }
}

std::string blank_rows(int n) { return std::string(static_cast<size_t>(n), '\n'); }

TEST(ScreenDump, RowsOfTheTextScreenAsUtf8) {
  Machine machine;
  put_row(machine, 0, {0x0098, 0x0095, 0x0095, 0x0099});
  // 亜 from the screen writer, あ from the window writer, a blank before the end of the row.
  put_row(machine, 1, {0x0096, 0x2110, 0x2190, 0x0041, 0x2204, 0xA204, 0x0020, 0x0096});
  put_row(machine, 2, {0x009A, 0x00B1, 0x0020, 0x0020});
  put_row(machine, 24, {0x0020, 0x0042});
  // Rows 3 to 23 hold nothing and give 21 bare newlines, which with the four written rows makes
  // 25.
  EXPECT_EQ(screen_dump(machine), "┌──┐\n│亜Aあ │\n└ｱ\n" + blank_rows(21) + " B\n");
}

TEST(ScreenDump, FollowsTheTextModesRowCount) {
  Machine machine;
  machine.display().lines = 20;
  put_row(machine, 20, {0x0041});  // below the last row shown
  EXPECT_EQ(screen_dump(machine), blank_rows(20));
  Machine high({.high_resolution = true});
  high.display().lines = 31;
  put_row(high, 30, {0x0043});
  EXPECT_EQ(screen_dump(high), blank_rows(30) + "C\n");
}

TEST(ScreenDump, WritesTheFile) {
  Machine machine;
  put_row(machine, 0, {0x0041});
  char dir_template[] = "/tmp/rozu_dump_XXXXXX";
  ASSERT_NE(mkdtemp(dir_template), nullptr);
  std::string path = std::string(dir_template) + "/screen.txt";
  std::string why;
  ASSERT_TRUE(write_screen_dump(machine, path, &why)) << why;
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  EXPECT_EQ(text.str(), "A\n" + blank_rows(24));
  EXPECT_FALSE(write_screen_dump(machine, std::string(dir_template) + "/no/such/file", &why));
  EXPECT_FALSE(why.empty());
  std::remove(path.c_str());
  // rmdir removes only an empty directory, so the file goes first.
  rmdir(dir_template);
}

}  // namespace
}  // namespace rozu::host
