/*
 * Exercises the services a program reaches by interrupt: INT 18h for display, beeper and keyboard,
 * INT 21h for console input and output, and INT DCh for the byte strings that special keys send.
 * Keys are either pushed into the keyboard queue or come from the FakeFront, which hands over one
 * per wait or poll. Console reads turn special keys into bytes through the settings that INT DCh
 * reads and writes, so both groups of tests look at the same state.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/machine/machine.h"
#include "tests/host/machine/fake_front.h"

namespace rozu::host {
namespace {

// Runs the interrupt with AX and DX loaded and hands back the registers as the service left them.
// The other registers start at their Regs defaults.
Regs call(Machine& m, uint8_t vector, uint16_t ax, uint16_t dx = 0) {
  Regs r;
  r.ax = ax;
  r.dx = dx;
  m.interrupt(vector, r);
  return r;
}

TEST(Int18, DisplayStateChanges) {
  struct Case {
    const char* name;
    bool high_resolution;
    uint16_t ax;
    uint16_t dx;
    DisplayState expected;
  };
  const DisplayState boot;
  // Builds an expectation as the boot state with one change. Rows that expect plain boot must
  // alter none of the compared fields.
  auto with = [&](auto change) {
    DisplayState d = boot;
    change(d);
    return d;
  };
  const std::vector<Case> cases = {
      {"20 lines", false, 0x0A01, 0, with([](DisplayState& d) { d.lines = 20; })},
      {"25 lines", false, 0x0A00, 0, with([](DisplayState& d) { d.lines = 25; })},
      {"normal resolution ignores 0x10", false, 0x0A10, 0,
       with([](DisplayState& d) { d.lines = 25; })},
      {"31 lines", true, 0x0A10, 0, with([](DisplayState& d) { d.lines = 31; })},
      {"high resolution ignores 0x01", true, 0x0A01, 0,
       with([](DisplayState& d) { d.lines = 25; })},
      {"steady cursor", false, 0x1001, 0, with([](DisplayState& d) { d.cursor_blinks = false; })},
      {"blinking cursor", false, 0x1000, 0, with([](DisplayState& d) { d.cursor_blinks = true; })},
      {"cursor shown", false, 0x1100, 0, with([](DisplayState& d) { d.cursor_shown = true; })},
      {"cursor hidden", false, 0x1200, 0, with([](DisplayState& d) { d.cursor_shown = false; })},
      {"cursor moved", false, 0x1300, (3 * 80 + 7) * 2,
       with([](DisplayState& d) { d.cursor_cell = 247; })},
      {"beeper on", false, 0x1700, 0, with([](DisplayState& d) { d.beeper_on = true; })},
      {"display start", false, 0x0E00, 0, boot},
      {"mode follow-up", false, 0x2A00, 0, boot},
      {"unknown function", false, 0x4200, 0, boot},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MachineConfig config;
    config.high_resolution = c.high_resolution;
    Machine m(config);
    call(m, 0x18, c.ax, c.dx);
    const DisplayState& d = m.display();
    EXPECT_EQ(d.lines, c.expected.lines);
    EXPECT_EQ(d.cursor_shown, c.expected.cursor_shown);
    EXPECT_EQ(d.cursor_blinks, c.expected.cursor_blinks);
    // The service takes a byte offset, two bytes to a cell: row 3, column 7 is sent as 494 and
    // read back as 247.
    EXPECT_EQ(d.cursor_cell, c.expected.cursor_cell);
    EXPECT_EQ(d.beeper_on, c.expected.beeper_on);
  }
}

TEST(Int18, BeeperReachesTheFront) {
  Machine m;
  FakeFront front;
  m.set_front(&front);
  call(m, 0x18, 0x1700);
  EXPECT_TRUE(m.display().beeper_on);
  call(m, 0x18, 0x1800);
  EXPECT_FALSE(m.display().beeper_on);
  EXPECT_EQ(front.beeps, (std::vector<bool>{true, false}));
}

TEST(Int18, KeyboardResetDropsTypedAheadKeys) {
  Machine m;
  FakeFront front({{0x1D61, 0}});
  m.set_front(&front);
  // This key and the console byte below are already inside the machine; the front's key is not
  // handed over until the read after the reset waits for it.
  m.keyboard().push({0x1E73, 0});
  m.keyboard().pending_console_bytes().push_back(0x0B);
  call(m, 0x18, 0x0300);
  EXPECT_TRUE(m.keyboard().empty());
  EXPECT_TRUE(m.keyboard().pending_console_bytes().empty());
  EXPECT_EQ(call(m, 0x18, 0x0000).ax, 0x1D61);  // only the key typed after the reset
}

// Reads console bytes with AH=07h until `n` have come.
std::string read_console(Machine& m, size_t n) {
  std::string bytes;
  while (bytes.size() < n) bytes.push_back(static_cast<char>(call(m, 0x21, 0x0700).al()));
  return bytes;
}

TEST(Int21, ConsoleBytesOfKeys) {
  struct Case {
    const char* name;
    KeyEvent key;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"letter", {0x1D61, 0}, "a"},
      {"shifted letter", {0x1D41, 0x01}, "A"},
      {"half-width kana", {0x14B6, 0x04}, "\xB6"},
      {"RETURN", {0x1C0D, 0}, "\r"},
      {"ESC", {0x001B, 0}, "\x1B"},
      {"CTRL+Y", {0x1519, 0x10}, "\x19"},
      {"DEL through its setting", {0x3900, 0}, "\x7F"},
      {"up arrow", {0x3A00, 0}, "\x0B"},
      {"SHIFT+left keeps the left setting", {0x3B00, 0x01}, "\x08"},
      {"INS sends two bytes", {0x3800, 0}, "\x1BP"},
      {"f1", {0x6200, 0}, "\x1BS"},
      {"SHIFT+f1", {0x8200, 0x01}, "dir\r"},
      {"two-byte character", {0x0082, 0, 0xA0}, "\x82\xA0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m;
    m.keyboard().push(c.key);
    m.keyboard().push({0x1E73, 0});  // 's' after it
    // Reading one byte more than expected and finding the 's' shows that the key sent its bytes
    // and nothing after them. INS, for instance, gives 1B 50 and then the 's'.
    EXPECT_EQ(read_console(m, c.bytes.size() + 1), c.bytes + "s");
  }
}

TEST(Int21, KeysWithoutBytesGiveNothing) {
  Machine m;
  FakeFront front({{0x3500, 0}, {0x3600, 0}, {0x1D61, 0}});  // XFER, ROLL UP (unset), 'a'
  m.set_front(&front);
  EXPECT_EQ(read_console(m, 1), "a");
  // Three waits for one byte: XFER and ROLL UP yield nothing, so the read waits again until 'a'
  // comes.
  EXPECT_EQ(front.waits.size(), 3u);
  EXPECT_EQ(front.waits[0], KeyWait::kConsoleRead);
}

TEST(Int21, SpecialKeyFollowsARewrittenSetting) {
  Machine m;
  const uint16_t buf = 0x0100;
  const uint8_t setting[6] = {0x05, 0, 0, 0, 0, 0};
  m.write_block(m.data_segment(), buf, setting, sizeof setting);
  Regs r;
  // AX is the key's number, CX=0Dh stores the setting, and DS:DX points at its six bytes, padded
  // with zeros.
  r.ax = 25;  // up arrow
  r.cx = 0x0D;
  r.ds = m.data_segment();
  r.dx = buf;
  m.interrupt(0xDC, r);
  m.keyboard().push({0x3A00, 0});
  EXPECT_EQ(read_console(m, 1), "\x05");
}

TEST(Int21, PollGivesZeroWhenNothingIsTyped) {
  Machine m;
  FakeFront front({{0x3500, 0}, {0x0082, 0, 0xA0}});
  CapturingConsole console;
  m.set_front(&front);
  m.set_console(&console);
  // A poll uses up a key even when it has no byte to give, so XFER is gone before the next call.
  EXPECT_EQ(call(m, 0x21, 0x0600, 0x00FF).al(), 0);  // XFER: no byte
  EXPECT_EQ(call(m, 0x21, 0x0600, 0x00FF).al(), 0x82);
  EXPECT_EQ(call(m, 0x21, 0x0700).al(), 0xA0);  // the second byte waits in the queue
  EXPECT_EQ(front.polls, 2);
  EXPECT_TRUE(front.waits.empty());
  // With the list empty and the program still polling, the run ends with status 3, and the front's
  // message plus a newline goes to fd 2.
  try {
    call(m, 0x21, 0x0600, 0x00FF);
    FAIL() << "the poll returned after the last key";
  } catch (const ProgramTerminated& end) {
    EXPECT_EQ(end.status, 3);
    EXPECT_EQ(console.err, "no more keys\n");
  }
}

TEST(Int21, DirectConsoleOutput) {
  Machine m;
  FakeFront front;
  CapturingConsole console;
  m.set_front(&front);
  m.set_console(&console);
  // A DL other than FFh is a character to write. 07h is the bell: it turns the beeper on and off
  // again and stays out of the console text.
  call(m, 0x21, 0x0600, 'x');
  call(m, 0x21, 0x0600, 0x07);
  EXPECT_EQ(console.out, "x");
  EXPECT_EQ(front.beeps, (std::vector<bool>{true, false}));
}

TEST(IntDc, FactorySettingsOfTheEditingKeys) {
  Machine m;
  const std::vector<std::vector<uint8_t>> expected = {
      {0, 0, 0, 0, 0, 0},        // 21 ROLL UP
      {0, 0, 0, 0, 0, 0},        // 22 ROLL DOWN
      {0x1B, 0x50, 0, 0, 0, 0},  // 23 INS
      {0x7F, 0, 0, 0, 0, 0},     // 24 DEL
      {0x0B, 0, 0, 0, 0, 0},     // 25 up
      {0x08, 0, 0, 0, 0, 0},     // 26 left
      {0x0C, 0, 0, 0, 0, 0},     // 27 right
      {0x0A, 0, 0, 0, 0, 0},     // 28 down
  };
  for (uint16_t key = 21; key <= 28; ++key) {
    SCOPED_TRACE(key);
    // The 0xEE filling makes it visible which bytes the service leaves alone.
    std::vector<uint8_t> got(8, 0xEE);
    Regs r;
    r.ax = key;
    r.cx = 0x0C;
    r.ds = m.data_segment();
    r.dx = 0x0200;
    m.write_block(r.ds, r.dx, got.data(), got.size());
    m.interrupt(0xDC, r);
    m.read_block(r.ds, r.dx, got.data(), got.size());
    std::vector<uint8_t> want = expected[key - 21u];
    want.push_back(0xEE);  // a 6-byte setting leaves the bytes after it alone
    want.push_back(0xEE);
    EXPECT_EQ(got, want);
  }
}

TEST(IntDc, SettingsRoundTripAndLabels) {
  Machine m;
  struct Case {
    uint16_t key;
    size_t size;
  };
  for (Case c : {Case{1, 16}, Case{20, 16}, Case{24, 6}, Case{42, 16}, Case{51, 16}}) {
    SCOPED_TRACE(c.key);
    std::vector<uint8_t> mine(16);
    // Values run from 2 to 67, never 0, so stored bytes cannot be mistaken for the cleared buffer.
    for (size_t i = 0; i < mine.size(); ++i) mine[i] = static_cast<uint8_t>(c.key + i + 1);
    Regs r;
    r.ax = c.key;
    r.ds = m.data_segment();
    r.dx = 0x0300;
    m.write_block(r.ds, r.dx, mine.data(), c.size);
    r.cx = 0x0D;
    m.interrupt(0xDC, r);
    std::vector<uint8_t> got(16, 0);
    // Clearing the buffer between store and fetch makes the result come from the machine's
    // settings, not from the bytes written a moment ago.
    m.write_block(r.ds, r.dx, got.data(), got.size());
    r.cx = 0x0C;
    m.interrupt(0xDC, r);
    m.read_block(r.ds, r.dx, got.data(), got.size());
    // Cut to the setting's size, then pad with zeros: key 24 keeps 6 bytes and expects 10 zeros,
    // while the others keep all 16.
    mine.resize(c.size);
    mine.resize(16, 0);
    EXPECT_EQ(got, mine);
  }
  // The first bytes of a function key's setting are its label.
  Machine fresh;
  Regs r;
  r.ax = 1;
  r.cx = 0x0C;
  r.ds = fresh.data_segment();
  r.dx = 0x0300;
  fresh.interrupt(0xDC, r);
  // Nine zeroed bytes for an eight-byte read leave a terminator for the string comparison, even if
  // the label fills all eight.
  char label[9] = {};
  fresh.read_block(r.ds, r.dx, label, 8);
  EXPECT_STREQ(label, " C1  ");
}

}  // namespace
}  // namespace rozu::host
