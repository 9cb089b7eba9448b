// The terminal front in a real terminal: a small driver program runs in tmux (80x25, UTF-8,
// tmux-256color), keys go in with send-keys, and the screen is read back with capture-pane,
// polled until the expected text shows or a generous deadline passes.
#include <gtest/gtest.h>

#include <string>

#include "tests/host/terminal/tmux_session.h"

namespace {

using rozu::host::testing::have_tmux;
using rozu::host::testing::run_shell;
using rozu::host::testing::TmuxSession;

// The driver in a pane of its own, with `env` (arguments of env(1)) before it, in a UTF-8
// locale whatever the tests' own (LC_ALL, which wins over every other locale variable).
class Tmux : public TmuxSession {
 public:
  // `env` goes before LC_ALL because env(1) takes options such as "-u TERM" ahead of its
  // assignments. TERMINAL_FRONT_DRIVER must be a string literal, as it is joined to the text
  // before it at compile time.
  explicit Tmux(const std::string& env, int columns = 80, int rows = 25)
      : TmuxSession("env " + env + " LC_ALL=C.UTF-8 " TERMINAL_FRONT_DRIVER, columns, rows) {}
};

class TerminalFrontTest : public testing::Test {
 protected:
  // A skip in SetUp keeps the test body from running, so the tests of this fixture need no check
  // of their own.
  void SetUp() override {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
  }
};

TEST_F(TerminalFrontTest, KeysArriveAsPc9801Strokes) {
  Tmux t("TERM=tmux-256color");
  ASSERT_TRUE(t.wait_for("DRIVER READY")) << t.last();
  struct Case {
    const char* keys;  // send-keys arguments
    const char* shown;
  };
  // The driver prints the key code, then the shift byte: 01 with shift, 10 with control. The low
  // byte of the code is the character, as 61 in 1D61 for "a", and 00 for keys without one, such as
  // the arrows. The exclamation mark is in quotes because send passes its argument through the
  // shell.
  const Case cases[] = {
      {"a", "KEY 1D61 00"},      {"A", "KEY 1D41 01"},      {"'!'", "KEY 0121 01"},
      {"Enter", "KEY 1C0D 00"},  {"BSpace", "KEY 0E08 00"}, {"Tab", "KEY 0F09 00"},
      {"Space", "KEY 3420 00"},  {"IC", "KEY 3800 00"},     {"DC", "KEY 3900 00"},
      {"Home", "KEY 3E00 00"},   {"S-Home", "KEY AE00 01"}, {"End", "KEY 3F00 00"},
      {"NPage", "KEY 3600 00"},  {"PPage", "KEY 3700 00"},  {"Up", "KEY 3A00 00"},
      {"Left", "KEY 3B00 00"},   {"S-Left", "KEY 3B00 01"}, {"C-Right", "KEY 3C00 10"},
      {"S-Down", "KEY 3D00 01"}, {"F1", "KEY 6200 00"},     {"F10", "KEY 6B00 00"},
      {"S-F1", "KEY 8200 01"},   {"C-F2", "KEY 9300 10"},   {"F11", "KEY 5100 00"},
      {"F12", "KEY 3500 00"},    {"S-F12", "KEY A500 01"},  {"C-y", "KEY 1519 10"},
  };
  int count = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    t.send(c.keys);
    // The driver numbers the keys it reads and overwrites the same row, so the number ties the
    // line to this stroke: Left must show "KEY 3B00 00 #16". A lost or doubled key makes the
    // following waits fail.
    std::string expected = std::string(c.shown) + " #" + std::to_string(++count);
    ASSERT_TRUE(t.wait_for(expected)) << t.last();
  }
}

TEST_F(TerminalFrontTest, DrawsTheScreenAndWritesKeptOutputAfterwards) {
  Tmux t("TERM=tmux-256color");
  ASSERT_TRUE(t.wait_for("DRIVER READY")) << t.last();
  EXPECT_NE(t.last().find("REVERSE"), std::string::npos);
  // Trailing blanks are cut from each row, so "Z" directly before the line end is the last thing
  // on its row.
  EXPECT_NE(t.last().find("Z\n"), std::string::npos) << "the last cell of the last row";
  EXPECT_EQ(t.last().find("kept output"), std::string::npos);
  // ESC ends the driver's loop; it then writes its kept line and closes the front before it exits.
  t.send("Escape");
  ASSERT_TRUE(t.wait_for("EXIT=0")) << t.last();
  EXPECT_NE(t.last().find("kept output"), std::string::npos) << t.last();
  EXPECT_EQ(t.last().find("DRIVER READY"), std::string::npos) << "the screen is given back";
}

TEST_F(TerminalFrontTest, AnyKeyDuringAStretchCountsAsShift) {
  Tmux t("TERM=tmux-256color");
  ASSERT_TRUE(t.wait_for("DRIVER READY")) << t.last();
  // The "s" starts about 200 ms of service calls in the driver, and "x" arrives during them. The
  // shift read that follows must then report 01, although no shift key was pressed.
  t.send("s x");
  ASSERT_TRUE(t.wait_for("STRETCH SHIFT 01")) << t.last();
  t.send("b");
  // "s" was key 1, so "b" as key 2 proves that "x" never reached the driver as a key.
  ASSERT_TRUE(t.wait_for("KEY 2D62 00 #2")) << "the key typed ahead was dropped\n" << t.last();
}

TEST_F(TerminalFrontTest, NoKeyDuringAStretchIsNoShift) {
  Tmux t("TERM=tmux-256color");
  ASSERT_TRUE(t.wait_for("DRIVER READY")) << t.last();
  // The same stretch without a second key, which shows that the 01 above comes from the typed key
  // and not from the stretch itself.
  t.send("s");
  ASSERT_TRUE(t.wait_for("STRETCH SHIFT 00")) << t.last();
}

TEST_F(TerminalFrontTest, SigtermGivesTheTerminalBack) {
  Tmux t("TERM=tmux-256color");
  ASSERT_TRUE(t.wait_for("DRIVER READY")) << t.last();
  size_t at = t.last().find("PID ");
  ASSERT_NE(at, std::string::npos);
  // Cuts out what stands between "PID " and " END". For "PID 4321 END" found at 40, " END" is at
  // 48, and 48 - 40 - 4 gives the four digits.
  std::string pid = t.last().substr(at + 4, t.last().find(" END") - at - 4);
  run_shell("kill -TERM " + pid);
  // 143 is 128 + 15, the shell's status for a program ended by SIGTERM.
  ASSERT_TRUE(t.wait_for("EXIT=143")) << t.last();
  EXPECT_EQ(t.last().find("DRIVER READY"), std::string::npos) << t.last();
}

TEST_F(TerminalFrontTest, SmallTerminalShowsAMessageUntilLargeEnough) {
  Tmux t("TERM=tmux-256color", 60, 20);
  ASSERT_TRUE(t.wait_for("needs a terminal of at least 80x25")) << t.last();
  // No key is sent after the resize, so the front has to notice the new size and draw by itself.
  t.resize(80, 25);
  ASSERT_TRUE(t.wait_for("DRIVER READY")) << t.last();
}

TEST_F(TerminalFrontTest, UnusableTerminalsAreRefused) {
  struct Case {
    const char* env;
    const char* message;
  };
  const Case cases[] = {
      {"TERM=dumb", "rozu: the terminal (TERM=dumb) cannot show the screen"},
      {"TERM=no-such-terminal", "rozu: the terminal type no-such-terminal is unknown"},
      {"-u TERM", "rozu: TERM is not set"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.env);
    Tmux t(c.env);
    // The driver returns 1 when no front could be opened, after printing the reason to standard
    // error, which the pane shows.
    ASSERT_TRUE(t.wait_for("EXIT=1")) << t.last();
    EXPECT_NE(t.last().find(c.message), std::string::npos) << t.last();
  }
}

TEST(TerminalFrontNoTtyTest, StandardStreamsNotATerminal) {
  // The status of a pipeline is that of its last command, here cat, so the first run checks only
  // the message. The second run has no pipe and gives the driver's own status.
  int status = 0;
  std::string err =
      run_shell(std::string(TERMINAL_FRONT_DRIVER) + " </dev/null 2>&1 | cat", &status);
  EXPECT_NE(err.find("rozu: standard input and output must be a terminal"), std::string::npos)
      << err;
  run_shell(std::string(TERMINAL_FRONT_DRIVER) + " </dev/null >/dev/null 2>&1", &status);
  EXPECT_EQ(status, 1);
}

}  // namespace
