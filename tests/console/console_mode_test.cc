/*
 * Takes the console through start, mode changes and restore on machines of several configurations,
 * and checks the BIOS calls, the DOS work bytes and the escape sequences that come out. The work
 * bytes serve as input too: a mode set reads whether the function-key line is shown. Call logs and
 * captured output pile up until they are cleared or a new machine is booted, so tests that count
 * calls do one of these first.
 */
#include "src/console/console_mode.h"

#include <gtest/gtest.h>

#include <string>

#include "src/console/bios.h"
#include "src/console/screen_writer.h"
#include "src/console/window.h"
#include "tests/console/console_fixture.h"

namespace rozu {
namespace {

using ConsoleModeTest = ConsoleTest;

TEST_F(ConsoleModeTest, InitKeepsTheLineCountTheUserHad) {
  struct Case {
    const char* name;
    host::MachineConfig config;
    // AL is 0x01 for 20 lines and 0x10 for 31 lines; 25 lines take 0x00 on both kinds of machine.
    uint8_t mode_al;
    int lines;
    uint16_t char_plane, attr_plane;
    // line_mode is 1 for the larger line count of the machine (25, or 31 in high resolution) and 0
    // for the smaller. scroll_end counts rows from 0 and stops short of the function-key line when
    // that is shown: 25 lines end at 24 without it and at 23 with it.
    uint8_t line_mode, scroll_end;
  } cases[] = {
      {"25 lines, function keys shown", {}, 0x00, 25, 0xA000, 0xA200, 1, 23},
      {"25 lines, function keys hidden",
       {.fkey_line_shown = false},
       0x00,
       25,
       0xA000,
       0xA200,
       1,
       24},
      {"20 lines", {.twenty_lines = true}, 0x01, 20, 0xA000, 0xA200, 0, 18},
      {"high resolution, 31 lines", {.high_resolution = true}, 0x10, 31, 0xE000, 0xE200, 1, 29},
      {"high resolution, 25 lines",
       {.high_resolution = true, .twenty_lines = true},
       0x00,
       25,
       0xE000,
       0xE200,
       0,
       23},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boot(c.config);
    console_init();
    auto modes = bios_calls(0x0A);
    ASSERT_EQ(modes.size(), 1u);
    EXPECT_EQ(modes[0].al(), c.mode_al);
    EXPECT_EQ(line_count(), c.lines);
    EXPECT_EQ(high_resolution(), c.config.high_resolution);
    EXPECT_EQ(plane_segment(Plane::kChars), c.char_plane);
    EXPECT_EQ(plane_segment(Plane::kAttrs), c.attr_plane);
    EXPECT_EQ(m().peek(kDosWorkSegment, kDosLineModeByte), c.line_mode);
    EXPECT_EQ(m().peek(kDosWorkSegment, kDosScrollEndByte), c.scroll_end);
    // The window is the whole screen.
    window_locate(200, 200);
    // The position asked for is far outside, so the cursor stops at the last cell of the window;
    // counted from 0, that is column 79 and the last line less one.
    EXPECT_EQ(cursor_column(), 79);
    EXPECT_EQ(cursor_row(), c.lines - 1);
  }
}

TEST_F(ConsoleModeTest, InitSequenceAndWriterState) {
  // Colour and cursor start away from the values expected below, so the checks fail if
  // console_init() leaves them alone.
  set_colour(2);
  locate(40, 10);
  forget_calls();
  console_init();
  // The pair 0x10, 0x11 is what SetCursor below expects for cursor type 2. It comes once before
  // the mode set (0x0A) and again after it.
  EXPECT_EQ(bios_functions(), (std::vector<int>{0x0E, 0x10, 0x11, 0x0A, 0x10, 0x11}));
  EXPECT_EQ(bios_calls(0x0E)[0].dx, 0);
  EXPECT_EQ(bios_calls(0x10)[0].al(), 0);
  EXPECT_EQ(cursor_type(), 2);
  EXPECT_EQ(current_attribute(), 0x00E1);
  EXPECT_EQ(current_colour(), 7);
  EXPECT_EQ(cursor_column(), 0);
  EXPECT_EQ(cursor_row(), 0);
  put_char('\t');
  EXPECT_EQ(cursor_column(), 8);
  EXPECT_EQ(streams_.err, "");
}

TEST_F(ConsoleModeTest, HighResolutionModeSetSelectsTheVramAgain) {
  boot({.high_resolution = true});
  console_init();
  // Compared with the normal machine there is one more 0x0E, straight after the mode set.
  EXPECT_EQ(bios_functions(), (std::vector<int>{0x0E, 0x10, 0x11, 0x0A, 0x0E, 0x10, 0x11}));
  forget_calls();
  set_crt_mode(0x01);  // not a high-resolution mode bit
  // The 0x01 that gives 20 lines on a normal machine is dropped here, so the mode stays at 25
  // lines.
  EXPECT_EQ(bios_calls(0x0A)[0].al(), 0x00);
  EXPECT_EQ(line_count(), 25);
  EXPECT_EQ(m().peek(kDosWorkSegment, kDosLineModeByte), 0);
}

TEST_F(ConsoleModeTest, ModeNoticeOnlyWhileTheGateBitIsSet) {
  struct Case {
    // Bit 7 is the gate: 0x7F has all the other bits set and still gives no notice.
    uint8_t gate;
    int notices;
  } cases[] = {{0x00, 0}, {0x7F, 0}, {0x80, 1}, {0xFF, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gate);
    boot({});
    // The gate has to be set before console_init(), which already sends the first notice.
    m().poke(kBiosWorkSegment, kBiosModeNoticeGate, c.gate);
    console_init();
    EXPECT_EQ(bios_count(0x2A), c.notices);
    if (c.notices != 0) {
      EXPECT_EQ(bios_calls(0x2A)[0].al(), 0);
    }
    console_restore();
    // The log still holds the notice from console_init(), so the one from console_restore() makes
    // two.
    EXPECT_EQ(bios_count(0x2A), 2 * c.notices);
  }
}

TEST_F(ConsoleModeTest, ModeSetResetsTheWindowButNotTheScreenCursor) {
  console_init();
  define_window(10, 5, 20, 8);
  window_put_string("ab");
  locate(30, 12);
  set_crt_mode(0x01);
  EXPECT_EQ(line_count(), 20);
  EXPECT_EQ(cursor_column(), 29);
  EXPECT_EQ(m().peek(kDosWorkSegment, kDosScrollEndByte), 18);
  // The window cursor was inside a window at column 10, row 5. The 'Z' landing at (1, 1) shows
  // that both the window and its own cursor went back to the start, while the screen cursor stayed
  // at column 30.
  window_put_char('Z');
  EXPECT_EQ(ch(1, 1), 'Z');
  // The next mode set reads this byte afresh, so with the line now hidden 25 lines scroll down to
  // row 24.
  m().poke(kDosWorkSegment, kDosFkeyShownByte, 0);
  set_crt_mode(0x00);
  EXPECT_EQ(m().peek(kDosWorkSegment, kDosScrollEndByte), 24);
  EXPECT_EQ(m().peek(kDosWorkSegment, kDosLineModeByte), 1);
}

TEST_F(ConsoleModeTest, RestorePutsTheSavedBytesBack) {
  struct Case {
    const char* name;
    host::MachineConfig config;
    uint8_t mode_al;
    std::string err;
  } cases[] = {
      {"function keys shown", {}, 0x00, "\033[>1l"},
      {"function keys hidden", {.fkey_line_shown = false}, 0x00, ""},
      {"20 lines", {.twenty_lines = true}, 0x01, "\033[>1l"},
      {"high resolution", {.high_resolution = true}, 0x10, "\033[>1l"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boot(c.config);
    // Read before console_init(), since these are the values that console_restore() has to bring
    // back.
    uint8_t fkey = m().peek(kDosWorkSegment, kDosFkeyShownByte);
    uint8_t scroll_end = m().peek(kDosWorkSegment, kDosScrollEndByte);
    uint8_t line_mode = m().peek(kDosWorkSegment, kDosLineModeByte);
    console_init();
    // The three bytes are overwritten so that one which console_restore() fails to write shows up.
    m().poke(kDosWorkSegment, kDosFkeyShownByte, 0x55);
    m().poke(kDosWorkSegment, kDosScrollEndByte, 0x66);
    m().poke(kDosWorkSegment, kDosLineModeByte, 0x77);
    forget_calls();
    console_restore();
    ASSERT_EQ(bios_count(0x0A), 1);
    EXPECT_EQ(bios_calls(0x0A)[0].al(), c.mode_al);
    EXPECT_EQ(m().peek(kDosWorkSegment, kDosFkeyShownByte), fkey);
    EXPECT_EQ(m().peek(kDosWorkSegment, kDosScrollEndByte), scroll_end);
    EXPECT_EQ(m().peek(kDosWorkSegment, kDosLineModeByte), line_mode);
    // The sequence that shows the function-key line goes out just when the line was shown at the
    // start.
    EXPECT_EQ(streams_.err, c.err);
  }
}

TEST_F(ConsoleModeTest, FunctionKeyLineSequences) {
  set_fkey_line(0);
  EXPECT_EQ(streams_.err, "\033[>1h");
  set_fkey_line(1);
  set_fkey_line(5);
  // A nonzero argument shows the line, so 5 acts like 1. The captured text still begins with the
  // sequence from the first call.
  EXPECT_EQ(streams_.err, "\033[>1h\033[>1l\033[>1l");
  EXPECT_EQ(streams_.out, "");
}

TEST_F(ConsoleModeTest, SetCursor) {
  struct Case {
    int type;
    int remembered;
    uint8_t blink_al;
    // The two low bits of the type decide everything: bit 0 becomes AL of the AH=10h call, and bit
    // 1 picks AH=11h over AH=12h. Higher bits are dropped, so type 6 (binary 110) is remembered as
    // 2, with AL 0 and AH=11h.
    int show_or_hide;
  } cases[] = {{0, 0, 0, 0x12}, {1, 1, 1, 0x12}, {2, 2, 0, 0x11},
               {3, 3, 1, 0x11}, {6, 2, 0, 0x11}, {5, 1, 1, 0x12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    forget_calls();
    set_cursor(c.type);
    EXPECT_EQ(cursor_type(), c.remembered);
    EXPECT_EQ(bios_functions(), (std::vector<int>{0x10, c.show_or_hide}));
    EXPECT_EQ(bios_calls(0x10)[0].al(), c.blink_al);
  }
}

}  // namespace
}  // namespace rozu
