// End-to-end runs of the whole program: a temporary folder with a small table dictionary, a run
// with its standard streams caught, and the final screen cut into rows and areas.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/app_run.h"
#include "tests/driver/driver_test_support.h"

namespace rozu::testing {

struct AppRun {
  int status = -1;
  std::string out;                  // standard output, the program's bytes
  std::string err;                  // standard error
  std::vector<std::string> screen;  // the 25 rows of --screen, UTF-8, when it was asked for
};

// The function-key line hidden at the start, shown by shut_down and by the console's restore.
inline const std::string kFkeyLineCodes = "\033[>1h\033[>1l\033[>1l";

inline std::string read_bytes(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The text of an area row of the main screen (between the frame's sides, without the blank
// of column 2 and the trailing blanks).
inline std::string area_text(const std::string& row) {
  const std::string side = "│";
  std::string s = row;
  if (s.rfind(side, 0) == 0) s.erase(0, side.size());
  if (s.size() >= side.size() && s.compare(s.size() - side.size(), side.size(), side) == 0) {
    s.erase(s.size() - side.size());
  }
  if (!s.empty() && s[0] == ' ') s.erase(0, 1);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

class AppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (std::filesystem::temp_directory_path() / "rozu_run_XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    write("dict.txt", "わたし\t私\nがくせい\t学生\n");
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  void write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }
  std::string read(const std::string& name) { return read_bytes(dir_ / name); }
  bool exists(const std::string& name) { return std::filesystem::exists(dir_ / name); }

  // Runs rozu in the folder with the table dictionary, the key script `keys`, a screen dump and
  // `args`: stdin from /dev/null, in a session of its own (no terminal to find).
  AppRun run_keys(const std::string& keys, std::vector<std::string> args) {
    write(".keys", keys);
    args.insert(args.begin(),
                {"--keys=.keys", "--dict=dict.txt", "--learn=.learn", "--screen=.screen"});
    return run(std::move(args));
  }

  // Runs rozu with exactly `args` in the folder, with run_env_ in its environment.
  AppRun run(std::vector<std::string> args) {
    std::filesystem::remove(dir_ / ".screen");
    args.insert(args.begin(), ROZU_BINARY);
    app_test::RunResult caught = app_test::run_in(dir_, std::move(args), run_env_);
    AppRun result;
    result.status = caught.status;
    result.out = std::move(caught.out);
    result.err = std::move(caught.err);
    std::istringstream screen(read(".screen"));
    for (std::string row; std::getline(screen, row);) result.screen.push_back(row);
    return result;
  }

  // The rows of an area of the final screen, `first` to `last` (1-based), as area_text gives them.
  static std::vector<std::string> area(const AppRun& r, int first, int last) {
    std::vector<std::string> rows;
    for (int row = first; row <= last; ++row) {
      rows.push_back(static_cast<size_t>(row) <= r.screen.size()
                         ? area_text(r.screen[static_cast<size_t>(row - 1)])
                         : "<no row>");
    }
    return rows;
  }
  // The output area (rows 12 to 20) without its empty rows at the end.
  static std::vector<std::string> output_area(const AppRun& r) {
    std::vector<std::string> rows = area(r, 12, 20);
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    return rows;
  }

  std::filesystem::path dir_;
  // NAME=VALUE settings every run gets, over those of app_test::run_environment.
  std::vector<std::string> run_env_;
};

}  // namespace rozu::testing
