// End-to-end runs of the rozu binary in a temporary folder, without a controlling terminal.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
};

std::string read_file(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

class RozuApp : public ::testing::Test {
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

  // Runs rozu with `args` in the temporary folder: stdin from /dev/null, stdout and stderr into
  // files, in a session of its own (no terminal to find).
  RunResult rozu(std::vector<std::string> args) {
    args.insert(args.begin(), ROZU_BINARY);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::string out_path = (dir_ / ".stdout").string();
    std::string err_path = (dir_ / ".stderr").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addchdir_np(&actions, dir_.c_str());
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    RunResult run;
    pid_t pid = 0;
    int rc = posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    EXPECT_EQ(rc, 0) << "cannot start " << argv[0];
    if (rc != 0) return run;
    int wait_status = 0;
    waitpid(pid, &wait_status, 0);
    run.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
    run.out = read_file(out_path);
    run.err = read_file(err_path);
    return run;
  }

  fs::path dir_;
};

TEST_F(RozuApp, HelpListsTheHostOptions) {
  RunResult run = rozu({"--help"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out.rfind("Usage: rozu [host options] [--] [program arguments]\n", 0), 0u);
  for (const char* option : {"--keys=FILE", "--screen=FILE", "--batch", "--no-ime"}) {
    EXPECT_NE(run.out.find(option), std::string::npos) << option;
  }
  EXPECT_EQ(run.err, "");
}

TEST_F(RozuApp, Version) {
  RunResult run = rozu({"--version"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out.rfind("rozu 1.21\n", 0), 0u) << run.out;
  EXPECT_EQ(run.err, "");
}

TEST_F(RozuApp, BadHostOptionsEndWithStatusOne) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{"--bogus", "memo.txt"}, "rozu: unknown host option --bogus (rozu --help lists them)\n"},
      {{"--encoding=latin-1"}, "rozu: --encoding takes shift_jis or utf-8, not \"latin-1\"\n"},
      {{"--keys=missing.txt"}, "rozu: cannot read the key script missing.txt: "},
      {{"--keys=bad.txt"}, "rozu: bad.txt: line 2, column 3: unknown key {FOO}\n"},
  };
  write("bad.txt", "abc\nde{FOO}\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    RunResult run = rozu(c.args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.rfind(c.message, 0), 0u) << run.err;
    EXPECT_EQ(run.out, "");
  }
}

TEST_F(RozuApp, WithoutATerminalOrKeysTheHostSaysSoAndEndsWithStatusOne) {
  write("memo.txt", "watashi\n");
  RunResult run = rozu({"--no-ime", "memo.txt"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err.rfind("rozu: ", 0), 0u) << run.err;
  EXPECT_EQ(run.err.back(), '\n');
  EXPECT_FALSE(fs::exists(dir_ / "memo.$$$"));
}

TEST_F(RozuApp, WithoutTheInputMethodTheProgramSaysItIsNotResident) {
  write("memo.txt", "watashi\n");
  write("keys.txt", "");
  RunResult run = rozu({"--no-ime", "--keys=keys.txt", "memo.txt"});
  EXPECT_EQ(run.status, 1);
  // "\nATOK8 が常駐していません。\n" in Shift_JIS, on standard output.
  EXPECT_EQ(run.out,
            "\nATOK8 \x82\xAA\x8F\xED\x92\x93\x82\xB5\x82\xC4\x82\xA2\x82\xDC\x82\xB9\x82\xF1\x81"
            "B\n");
  EXPECT_EQ(run.err, "");
  EXPECT_FALSE(fs::exists(dir_ / "memo.$$$"));
}

TEST_F(RozuApp, TheScreenIsWrittenAtExit) {
  write("keys.txt", "");
  RunResult run = rozu({"--no-ime", "--keys=keys.txt", "--screen=screen.txt"});
  ASSERT_TRUE(fs::exists(dir_ / "screen.txt")) << run.err;
  std::string screen = read_file(dir_ / "screen.txt");
  EXPECT_EQ(std::count(screen.begin(), screen.end(), '\n'), 25);
  EXPECT_EQ(screen.back(), '\n');

  RunResult batch = rozu({"--no-ime", "--batch", "--screen=batch.txt"});
  EXPECT_TRUE(fs::exists(dir_ / "batch.txt")) << batch.err;
}

}  // namespace
