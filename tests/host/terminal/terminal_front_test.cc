// The terminal front in a real terminal: a small driver program runs in tmux (80x25, UTF-8,
// tmux-256color), keys go in with send-keys, and the screen is read back with capture-pane,
// polled until the expected text shows or a generous deadline passes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace {

std::string run(const std::string& command, int* status = nullptr) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), pipe)) > 0) out.append(buf.data(), n);
  int s = pclose(pipe);
  if (status != nullptr) *status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
  return out;
}

bool have_tmux() { return std::system("tmux -V >/dev/null 2>&1") == 0; }

// One tmux server per test, with the driver in its only pane.
class Tmux {
 public:
  Tmux(const std::string& env, int columns = 80, int rows = 25) {
    static int serial = 0;
    socket_ = "rozu-terminal-test-" + std::to_string(getpid()) + "-" + std::to_string(++serial);
    std::string inner = "env " + env + " LANG=C.UTF-8 " TERMINAL_FRONT_DRIVER +
                        "; echo EXIT=$?; sleep 600";
    run(tmux() + " -f /dev/null new-session -d -x " + std::to_string(columns) + " -y " +
        std::to_string(rows) + " '" + inner + "'");
  }
  ~Tmux() { run(tmux() + " kill-server 2>/dev/null"); }
  Tmux(const Tmux&) = delete;
  Tmux& operator=(const Tmux&) = delete;

  std::string screen() { return run(tmux() + " capture-pane -p"); }
  void send(const std::string& keys) { run(tmux() + " send-keys " + keys); }
  void resize(int columns, int rows) {
    run(tmux() + " resize-window -x " + std::to_string(columns) + " -y " + std::to_string(rows));
  }

  // Polls the screen until it shows `text`; false after the deadline.
  bool wait_for(const std::string& text) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      last_ = screen();
      if (last_.find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  const std::string& last() const { return last_; }

 private:
  std::string tmux() const { return "tmux -L " + socket_; }
  std::string socket_;
  std::string last_;
};

class TerminalFrontTest : public testing::Test {
 protected:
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
  const Case cases[] = {
      {"a", "KEY 1D61 00"},       {"A", "KEY 1D41 01"},       {"'!'", "KEY 0121 01"},
      {"Enter", "KEY 1C0D 00"},   {"BSpace", "KEY 0E08 00"},  {"Tab", "KEY 0F09 00"},
      {"Space", "KEY 3420 00"},   {"IC", "KEY 3800 00"},      {"DC", "KEY 3900 00"},
      {"Home", "KEY 3E00 00"},    {"S-Home", "KEY AE00 01"},  {"End", "KEY 3F00 00"},
      {"NPage", "KEY 3600 00"},   {"PPage", "KEY 3700 00"},   {"Up", "KEY 3A00 00"},
      {"Left", "KEY 3B00 00"},    {"S-Left", "KEY 3B00 01"},  {"C-Right", "KEY 3C00 10"},
      {"S-Down", "KEY 3D00 01"},  {"F1", "KEY 6200 00"},      {"F10", "KEY 6B00 00"},
      {"S-F1", "KEY 8200 01"},    {"C-F2", "KEY 9300 10"},    {"F11", "KEY 5100 00"},
      {"F12", "KEY 3500 00"},     {"S-F12", "KEY A500 01"},   {"C-y", "KEY 1519 10"},
  };
  int count = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    t.send(c.keys);
    std::string expected = std::string(c.shown) + " #" + std::to_string(++count);
    ASSERT_TRUE(t.wait_for(expected)) << t.last();
  }
}

TEST_F(TerminalFrontTest, DrawsTheScreenAndWritesKeptOutputAfterwards) {
  Tmux t("TERM=tmux-256color");
  ASSERT_TRUE(t.wait_for("DRIVER READY")) << t.last();
  EXPECT_NE(t.last().find("REVERSE"), std::string::npos);
  EXPECT_NE(t.last().find("Z\n"), std::string::npos) << "the last cell of the last row";
  EXPECT_EQ(t.last().find("kept output"), std::string::npos);
  t.send("Escape");
  ASSERT_TRUE(t.wait_for("EXIT=0")) << t.last();
  EXPECT_NE(t.last().find("kept output"), std::string::npos) << t.last();
  EXPECT_EQ(t.last().find("DRIVER READY"), std::string::npos) << "the screen is given back";
}

TEST_F(TerminalFrontTest, AnyKeyDuringAStretchCountsAsShift) {
  Tmux t("TERM=tmux-256color");
  ASSERT_TRUE(t.wait_for("DRIVER READY")) << t.last();
  t.send("s x");
  ASSERT_TRUE(t.wait_for("STRETCH SHIFT 01")) << t.last();
  t.send("b");
  ASSERT_TRUE(t.wait_for("KEY 2D62 00 #2")) << "the key typed ahead was dropped\n" << t.last();
}

TEST_F(TerminalFrontTest, NoKeyDuringAStretchIsNoShift) {
  Tmux t("TERM=tmux-256color");
  ASSERT_TRUE(t.wait_for("DRIVER READY")) << t.last();
  t.send("s");
  ASSERT_TRUE(t.wait_for("STRETCH SHIFT 00")) << t.last();
}

TEST_F(TerminalFrontTest, SigtermGivesTheTerminalBack) {
  Tmux t("TERM=tmux-256color");
  ASSERT_TRUE(t.wait_for("DRIVER READY")) << t.last();
  size_t at = t.last().find("PID ");
  ASSERT_NE(at, std::string::npos);
  std::string pid = t.last().substr(at + 4, t.last().find(" END") - at - 4);
  run("kill -TERM " + pid);
  ASSERT_TRUE(t.wait_for("EXIT=143")) << t.last();
  EXPECT_EQ(t.last().find("DRIVER READY"), std::string::npos) << t.last();
}

TEST_F(TerminalFrontTest, SmallTerminalShowsAMessageUntilLargeEnough) {
  Tmux t("TERM=tmux-256color", 60, 20);
  ASSERT_TRUE(t.wait_for("needs a terminal of at least 80x25")) << t.last();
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
    ASSERT_TRUE(t.wait_for("EXIT=1")) << t.last();
    EXPECT_NE(t.last().find(c.message), std::string::npos) << t.last();
  }
}

TEST(TerminalFrontNoTtyTest, StandardStreamsNotATerminal) {
  int status = 0;
  std::string err = run(std::string(TERMINAL_FRONT_DRIVER) + " </dev/null 2>&1 | cat", &status);
  EXPECT_NE(err.find("rozu: standard input and output must be a terminal"), std::string::npos)
      << err;
  run(std::string(TERMINAL_FRONT_DRIVER) + " </dev/null >/dev/null 2>&1", &status);
  EXPECT_EQ(status, 1);
}

}  // namespace
