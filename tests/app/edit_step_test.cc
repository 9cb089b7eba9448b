// End-to-end: HELP in a dialogue edits the source line in the input area, and the line is
// converted again as it then stands.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/app_run.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using rozu::app_test::read_file;

class EditStep : public rozu::app_test::AppRun {
 protected:
  void SetUp() override {
    AppRun::SetUp();
    // Readings in hiragana, candidates in file order.
    write("dict.tsv", "かき\t柿\nかく\t書く\n");
  }

  // Runs rozu in the temporary folder without a terminal; its exit status.
  int rozu(std::vector<std::string> args) { return AppRun::rozu(std::move(args)).status; }

  std::vector<std::string> screen_rows() const {
    std::vector<std::string> rows;
    std::istringstream in(read_file(dir_ / "screen.txt"));
    for (std::string row; std::getline(in, row);) rows.push_back(row);
    return rows;
  }
};

TEST_F(EditStep, HelpEditsTheSourceLineAndConvertsItAgain) {
  struct Case {
    const char* name;
    const char* keys;
    const char* output;  // Shift_JIS
  };
  // The line's dialogue: RET commits the conversion, so that HELP finds nothing composed.
  const Case cases[] = {
      {"RET takes the edited text", "{RET}{HELP}{RIGHT}{RIGHT}{RIGHT}{DEL}u{RET}{RET}{RET}",
       "\x8F\x91\x82\xAD\n"},
      {"ESC keeps the old text", "{RET}{HELP}{C-Y}kaku{ESC}{RET}{RET}", "\x8A\x60\n"},
      {"Ctrl-Y and new text, in overwrite mode", "{RET}{HELP}{C-Y}{INS}kaku{RET}{RET}{RET}",
       "\x8F\x91\x82\xAD\n"},
      {"an edit ended by ROLL UP goes on from the first byte",
       "{RET}{HELP}{ROLLUP}{DEL}{DEL}{DEL}{DEL}kaku{RET}{RET}{RET}", "\x8F\x91\x82\xAD\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write("memo.txt", "kaki\n");
    write("keys.txt", c.keys);
    fs::remove(dir_ / "memo.$$$");
    int status = rozu({"--dict=dict.tsv", "--keys=keys.txt", "--screen=screen.txt", "memo.txt"});
    EXPECT_EQ(status, 0) << read_file(dir_ / ".stderr");
    EXPECT_EQ(read_file(dir_ / "memo.$$$"), c.output);
  }
}

TEST_F(EditStep, TheEditShowsInTheInputFrameAndGivesItBack) {
  write("memo.txt", "kaki\n");
  // The script ends in the edit, then in the dialogue after it: the screen of each moment.
  write("edit.txt", "{RET}{HELP}{RIGHT}{RIGHT}{RIGHT}{DEL}u");
  write("after.txt", "{RET}{HELP}{RIGHT}{RIGHT}{RIGHT}{DEL}u{RET}");
  struct Case {
    const char* keys;
    const char* title_row;
    const char* input_row;
    const char* guide_row;
  };
  const Case cases[] = {
      {"edit.txt", "┌─ 編集 ─", "│ kaku ", "│ 入力文字列編集  [RET]決定  [ESC]無効  [INS]挿入切替"},
      {"after.txt", "┌─ 入力 ─", "│ kaku ", "│ 全確全消後.. [RET]次行 [ESC]中断"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    fs::remove(dir_ / "memo.$$$");
    int status = rozu(
        {"--dict=dict.tsv", std::string("--keys=") + c.keys, "--screen=screen.txt", "memo.txt"});
    EXPECT_EQ(status, 3);
    std::vector<std::string> rows = screen_rows();
    ASSERT_GE(rows.size(), 23u);
    EXPECT_EQ(rows[1].rfind(c.title_row, 0), 0u) << rows[1];
    EXPECT_EQ(rows[2].rfind(c.input_row, 0), 0u) << rows[2];
    EXPECT_EQ(rows[22].rfind(c.guide_row, 0), 0u) << rows[22];
  }
}

TEST_F(EditStep, ATextWithoutRoomToGrowIsNotEdited) {
  // 507 blanks and the text fill the line buffer: the edited text could not grow behind them,
  // so HELP only beeps and the dialogue's keys go on converting the line.
  write("memo.txt", std::string(507, ' ') + "kaki\n");
  write("keys.txt", "{RET}{HELP}{RET}{RET}");
  EXPECT_EQ(rozu({"--dict=dict.tsv", "--keys=keys.txt", "memo.txt"}), 0)
      << read_file(dir_ / ".stderr");
  std::string full_width_blanks;
  for (int i = 0; i < 507; ++i) full_width_blanks += "\x81\x40";
  EXPECT_EQ(read_file(dir_ / "memo.$$$"), full_width_blanks + "\x8A\x60\n");
}

}  // namespace
