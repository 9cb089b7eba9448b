// Runs of the rozu binary (and other programs) in a temporary folder, for the end-to-end tests.
#pragma once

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

extern char** environ;

namespace rozu::app_test {

namespace fs = std::filesystem;

struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
};

inline std::string read_file(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The home of a run in `dir`: HOME is `dir`, so what a run learns stays there
// ($XDG_DATA_HOME/rozu/learning) and nothing reaches the user's files; the model's index comes
// from the tests' shared cache folder (see tests/test_home.cc).
inline std::vector<std::string> run_environment(const fs::path& dir) {
  return {"HOME=" + dir.string(), "XDG_DATA_HOME=" + (dir / ".data").string(),
          "XDG_CONFIG_HOME=" + (dir / ".config").string(),
          "XDG_STATE_HOME=" + (dir / ".state").string(),
          "XDG_CACHE_HOME=" + (fs::path(ROZU_TEST_HOME) / "cache").string()};
}

// Runs `args` (args[0] an absolute path, or a name looked up in PATH) in `dir`: stdin from
// /dev/null, stdout and stderr caught (through the files .stdout and .stderr there), in a
// session of its own (no terminal to find), with the home of run_environment and the locale C (so
// that the encoding of the files and the streams does not depend on the user's); `env_first`
// (NAME=VALUE) comes before these and wins.
inline RunResult run_in(const fs::path& dir, std::vector<std::string> args,
                        std::vector<std::string> env_first = {}) {
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::string out_path = (dir / ".stdout").string();
  std::string err_path = (dir / ".stderr").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  std::vector<std::string> env_strings = std::move(env_first);
  for (std::string& e : run_environment(dir)) env_strings.push_back(std::move(e));
  env_strings.emplace_back("LC_ALL=C");
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry = *e;
    std::string name = entry.substr(0, entry.find('='));
    if (name != "HOME" && !name.starts_with("XDG_")) env_strings.push_back(std::move(entry));
  }
  std::vector<char*> env;
  for (std::string& e : env_strings) env.push_back(e.data());
  env.push_back(nullptr);
  RunResult result;
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  EXPECT_EQ(rc, 0) << "cannot start " << argv[0];
  if (rc != 0) return result;
  int wait_status = 0;
  waitpid(pid, &wait_status, 0);
  result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
  result.out = read_file(out_path);
  result.err = read_file(err_path);
  return result;
}

class AppRun : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "rozu_app_XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }

  void write(const std::string& name, const std::string& text) {
    std::ofstream(dir_ / name, std::ios::binary) << text;
  }
  std::string read(const std::string& name) const { return read_file(dir_ / name); }

  // Runs `args` (args[0] an absolute path, or a name looked up in PATH) in the temporary folder.
  RunResult run_command(std::vector<std::string> args) { return run_in(dir_, std::move(args)); }

  // Runs the rozu binary with `args`.
  RunResult rozu(std::vector<std::string> args) {
    args.insert(args.begin(), ROZU_BINARY);
    return run_command(std::move(args));
  }

  fs::path dir_;
};

}  // namespace rozu::app_test
