// The whole program in a real terminal: build/rozu runs in tmux (80x25, UTF-8, tmux-256color)
// in a temporary folder with a small table dictionary, keys go in with send-keys, and the
// screens and the output file are checked. Waits poll the screen with a generous deadline.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/host/terminal/tmux_session.h"

namespace {

namespace fs = std::filesystem;
using rozu::host::testing::have_tmux;
using rozu::host::testing::run_shell;
using rozu::host::testing::shell_quoted;
using rozu::host::testing::TmuxSession;

constexpr const char* kDictionary =
    "わたし\t私\t渡し\n"
    "がくせい\t学生\t学制\n"
    "きょう\t今日\t京\n"
    "てんき\t天気\t転機\n";

std::string read_file(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Rows 2 to 25 of a screen (one line per row). The title bar on row 1 holds a full-width dash
// that terminals draw in one column, which the front draws twice to fill its two columns, so the
// dump (one character for each full-width one) and the terminal differ there by design.
std::string below_title(const std::string& screen) {
  size_t first = screen.find('\n');
  return first == std::string::npos ? std::string() : screen.substr(first + 1);
}

// The first `rows` rows of a screen.
std::string first_rows(const std::string& screen, int rows) {
  size_t at = 0;
  for (int row = 0; row < rows && at < screen.size(); ++row) {
    size_t end = screen.find('\n', at);
    at = end == std::string::npos ? screen.size() : end + 1;
  }
  return screen.substr(0, at);
}

// The screen's rows run together, for lines the terminal has wrapped.
std::string joined(std::string screen) {
  std::erase(screen, '\n');
  return screen;
}

// Key-script keys as tmux key names, one per stroke.
std::vector<std::string> tmux_keys(const std::string& script) {
  static const std::map<std::string, std::string> kNames = {
      {"{RET}", "Enter"}, {"{SPACE}", "Space"}, {"{ESC}", "Escape"},  {"{UP}", "Up"},
      {"{DOWN}", "Down"}, {"{LEFT}", "Left"},   {"{RIGHT}", "Right"}, {"{DEL}", "DC"},
      {"{INS}", "IC"},    {"{HOME}", "Home"},   {"{HELP}", "End"},    {"{BS}", "BSpace"},
  };
  std::vector<std::string> keys;
  for (size_t i = 0; i < script.size();) {
    if (script[i] == '{') {
      size_t end = script.find('}', i);
      keys.push_back(kNames.at(script.substr(i, end + 1 - i)));
      i = end + 1;
    } else {
      keys.push_back(shell_quoted(std::string(1, script[i])));
      ++i;
    }
  }
  return keys;
}

class RozuInTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    std::string tmpl = (fs::temp_directory_path() / "rozu_terminal_XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    write("dict.txt", kDictionary);
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  void write(const std::string& name, const std::string& text) {
    std::ofstream(dir_ / name, std::ios::binary) << text;
  }

  // The rozu command line in the folder, with the table dictionary and a learning file there,
  // the folder as its home (the index cache the tests' own, see tests/test_home.cc), and a UTF-8
  // locale whatever the tests' own (LC_ALL, which wins over every other locale variable).
  std::string command(const std::string& args, const std::string& env = "") const {
    const std::string home = shell_quoted(dir_.string());
    return "cd " + home + " && env HOME=" + home + " XDG_DATA_HOME=" + home +
           "/.data XDG_CACHE_HOME=" + shell_quoted(ROZU_TEST_HOME "/cache") + " LC_ALL=C.UTF-8 " +
           env + " " ROZU_BINARY " --dict=dict.txt --learn=learning " + args;
  }

  // rozu in a terminal of its own.
  std::unique_ptr<TmuxSession> start(const std::string& args) {
    return std::make_unique<TmuxSession>(command(args, "TERM=tmux-256color"));
  }

  // The screen the script front leaves when `keys` run out, from --screen; the run's output
  // and learning files are removed again, so that a terminal run starts from the same state.
  std::string script_screen(const std::string& keys, const std::string& args,
                            const std::string& output) {
    write("keys.txt", keys);
    run_shell(command("--keys=keys.txt --screen=screen.txt " + args) + " >/dev/null 2>&1");
    std::string screen = read_file(dir_ / "screen.txt");
    fs::remove(dir_ / output);
    fs::remove(dir_ / "learning");
    return screen;
  }

  // One send-keys per stroke, as a user types them.
  static void press(TmuxSession& t, const std::string& script) {
    for (const std::string& key : tmux_keys(script)) t.send(key);
  }

  fs::path dir_;
};

TEST_F(RozuInTerminal, TwoLinesConvertedByHand) {
  write("two.txt", "watashi ha gakusei\nkyou ha tenki\n");
  // Both conversion points of the first line: RETURN commits, RETURN goes on. Then on the
  // second line SPACE, SPACE and UP choose 京 from 今日, 京, きょう.
  const std::string first_line = "{RET}{RET}{RET}{RET}";
  const std::string choose = "{SPACE}{SPACE}{UP}";
  std::string expected = below_title(script_screen(first_line + choose, "two.txt", "two.$$$"));
  ASSERT_NE(expected.find("│ 京 "), std::string::npos) << expected;

  auto t = start("two.txt");
  ASSERT_TRUE(t->wait_for("│ 私 ")) << t->last();
  EXPECT_NE(t->last().find("│ watashi ha gakusei "), std::string::npos) << t->last();
  EXPECT_NE(t->last().find("[RET]次行 [ESC]中断"), std::string::npos) << t->last();
  press(*t, first_line + choose);
  ASSERT_TRUE(t->wait_until([&](const std::string& s) { return below_title(s) == expected; }))
      << "expected:\n"
      << expected << "seen:\n"
      << t->last();

  press(*t, "{RET}{RET}{RET}{RET}");
  ASSERT_TRUE(t->wait_for("EXIT=0")) << t->last();
  // The terminal's own screen is back with the rows the program left on it: the end text in the
  // conversion area stays, the guide frame is gone.
  EXPECT_NE(t->last().find("（変換終了）"), std::string::npos) << t->last();
  EXPECT_EQ(t->last().find("[RET]次行"), std::string::npos) << t->last();
  // A romaji input in a UTF-8 locale gives a UTF-8 output.
  EXPECT_EQ(read_file(dir_ / "two.$$$"), "私は学生京は天気\n");
}

// The report line comes in the encoding the screen was drawn in (UTF-8, also in the C locale,
// where the files are Shift_JIS), and the screen left behind shows the title bar as the first
// screen did.
TEST_F(RozuInTerminal, EscapeAbortsWithTheReportLine) {
  struct Case {
    const char* locale;
    std::string output;
  };
  const Case cases[] = {
      {"C.UTF-8", "私は学生"},
      {"C", "\x8E\x84\x82\xCD\x8Aw\x90\xB6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    write("two.txt", "watashi ha gakusei\nkyou ha tenki\n");
    fs::remove(dir_ / "two.$$$");
    auto t = std::make_unique<TmuxSession>(
        command("two.txt", std::string("TERM=tmux-256color LC_ALL=") + c.locale));
    ASSERT_TRUE(t->wait_for("│ 私 ")) << t->last();
    const std::string title = first_rows(t->last(), 1);
    EXPECT_NE(title.find(" ―― ATOK8 による ANK テキスト変換 "), std::string::npos) << title;
    press(*t, "{RET}{RET}{RET}{RET}");
    ASSERT_TRUE(t->wait_for("│ 今日 ")) << t->last();
    // ESC leaves the conversion, ESC drops the composition, and the ESC that the input method
    // passes back aborts; typed in one go, the three arrive together.
    t->send("Escape Escape Escape");
    ASSERT_TRUE(t->wait_for("EXIT=0")) << t->last();
    EXPECT_NE(joined(t->last()).find("two.txt (2) : この行番号の途中（5桁め）で処理を中断した。"),
              std::string::npos)
        << t->last();
    EXPECT_EQ(first_rows(t->last(), 1), title);
    EXPECT_EQ(read_file(dir_ / "two.$$$"), c.output);
  }
}

TEST_F(RozuInTerminal, ATerminalResizedDuringTheRunIsDrawnAgain) {
  write("two.txt", "watashi ha gakusei\nkyou ha tenki\n");
  const std::string first_line = "{RET}{RET}{RET}{RET}";
  std::string expected = below_title(script_screen(first_line, "two.txt", "two.$$$"));
  ASSERT_NE(expected.find("│ 今日 "), std::string::npos) << expected;

  auto t = start("two.txt");
  ASSERT_TRUE(t->wait_for("│ 私 ")) << t->last();
  // Too small for the screen: the front says so and the program waits.
  t->resize(60, 20);
  ASSERT_TRUE(t->wait_for("needs a terminal of at least 80x25")) << t->last();
  EXPECT_EQ(t->last().find("│ 私 "), std::string::npos) << t->last();
  // Large enough again: the whole screen comes back in the top left corner, and the run goes on
  // where it was.
  t->resize(100, 30);
  ASSERT_TRUE(t->wait_for("│ 私 ")) << t->last();
  EXPECT_EQ(t->last().find("needs a terminal"), std::string::npos) << t->last();
  press(*t, first_line);
  ASSERT_TRUE(t->wait_until([&](const std::string& s) {
    return below_title(first_rows(s, 25)) == expected;
  })) << "expected:\n"
      << expected << "seen:\n"
      << t->last();
  press(*t, "{RET}{RET}{RET}{RET}");
  ASSERT_TRUE(t->wait_for("EXIT=0")) << t->last();
  EXPECT_EQ(read_file(dir_ / "two.$$$"), "私は学生今日は天気\n");
}

TEST_F(RozuInTerminal, AKeyStopsAnAutomaticCommitRun) {
  // Far more lines than a run gets through before the key.
  const std::string line = "watashi ha gakusei.\n";
  const std::string result = "私は学生。";
  constexpr int kLines = 100000;
  std::string text;
  for (int i = 0; i < kLines; ++i) text += line;
  write("long.txt", text);

  auto t = start("-g long.txt");
  ASSERT_TRUE(t->wait_for("自動確定変換処理中   [SHIFT]:処理中断")) << t->last();
  ASSERT_TRUE(t->wait_for("│ " + result + result)) << t->last();
  t->send("x");
  ASSERT_TRUE(t->wait_for("EXIT=0")) << t->last();
  // The report names the line it stopped in, and whether that line was finished.
  const std::string report = "long.txt (";
  const std::string shown = joined(t->last());
  size_t at = shown.find(report);
  ASSERT_NE(at, std::string::npos) << t->last();
  int stopped = std::stoi(shown.substr(at + report.size()));
  ASSERT_GT(stopped, 2);
  ASSERT_LT(stopped, kLines) << "the run ended before the key";
  bool line_finished = shown.find(") : この行番号まで変換処理を行った。") != std::string::npos;
  bool within_line = shown.find(") : この行番号の途中") != std::string::npos;
  ASSERT_TRUE(line_finished || within_line) << t->last();

  // Every line finished so far, then what the line it stopped in had committed.
  std::string output = read_file(dir_ / "long.$$$");
  std::string finished;
  for (int i = line_finished ? 0 : 1; i < stopped; ++i) finished += result;
  ASSERT_EQ(output.compare(0, finished.size(), finished), 0)
      << "stopped in line " << stopped << ", " << output.size() << " bytes written";
  std::string rest = output.substr(finished.size());
  if (line_finished) {
    EXPECT_EQ(rest, "");
  } else {
    EXPECT_LT(rest.size(), result.size());
    EXPECT_EQ(result.compare(0, rest.size(), rest), 0) << rest;
  }
}

}  // namespace
