// A --batch run never hides a failure: an input that cannot be read, an output file that cannot
// be opened or written and a review that cannot be written each end with a message on standard
// error and a status that is not 0; SIGINT and SIGTERM end the run as the user's abort does; and
// an output file being replaced stays whole until the run ends, whatever kills it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/app/run_fixture.h"

namespace rozu::testing {
namespace {

namespace fs = std::filesystem;

class BatchFailures : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    write("dict.txt", "こうえん\t公園\t公演\n");
    run_env_ = {"LC_ALL=C.UTF-8"};
  }

  // A --batch run of automatic commit with the table dictionary and `args`.
  AppRun batch(std::vector<std::string> args) {
    args.insert(args.begin(),
                {"--batch", "--dict=dict.txt", "--learn=.learn", "--encoding=utf-8", "-g"});
    return run(std::move(args));
  }

  // The files of the folder whose names contain ".rozu-" (the temporary files of replacements).
  std::vector<std::string> temporaries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) {
      std::string name = e.path().filename().string();
      if (name.find(".rozu-") != std::string::npos) names.push_back(name);
    }
    return names;
  }

  // Starts rozu on the FIFO "in" as a --batch run of automatic commit that keeps the line
  // breaks, with `args`; writes `first` into the FIFO and waits until the output file `watched`
  // (relative to the folder; empty: the temporary file of a replacement) holds `until`. The FIFO
  // stays open for writing in *fifo. The process id, or -1 when the run ended before that.
  pid_t start_on_fifo(std::vector<std::string> args, const std::string& first,
                      const std::string& watched, const std::string& until, int* fifo) {
    EXPECT_EQ(::mkfifo((dir_ / "in").c_str(), 0644), 0);
    args.insert(args.begin(), {ROZU_BINARY, "--batch", "--dict=dict.txt", "--learn=.learn",
                               "--encoding=utf-8", "--review=review.txt", "-g", "-r", "in"});
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_strings = {"LC_ALL=C.UTF-8"};
    for (std::string& e : app_test::run_environment(dir_)) env_strings.push_back(e);
    env_strings.push_back("PATH=/usr/bin:/bin");
    std::vector<char*> env;
    for (std::string& e : env_strings) env.push_back(e.data());
    env.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, (dir_ / ".stdout").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, (dir_ / ".stderr").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addchdir_np(&actions, dir_.c_str());
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // The signals as a shell gives them to a job in the foreground, whatever runs the tests.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    EXPECT_EQ(posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), env.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    *fifo = ::open((dir_ / "in").c_str(), O_WRONLY | O_CLOEXEC);
    EXPECT_GE(*fifo, 0);
    EXPECT_EQ(::write(*fifo, first.data(), first.size()), static_cast<ssize_t>(first.size()));
    // The run has taken in those lines once its output holds them (it writes each line out).
    for (;;) {
      std::string name = watched;
      if (name.empty()) {
        std::vector<std::string> found = temporaries();
        name = found.empty() ? "" : found[0];
      }
      if (!name.empty() && read(name).find(until) != std::string::npos) break;
      int status = 0;
      if (::waitpid(pid, &status, WNOHANG) == pid) {
        ADD_FAILURE() << "the run ended early: " << read(".stderr");
        return -1;
      }
      ::usleep(10000);
    }
    return pid;
  }

  static int wait_status(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
};

TEST_F(BatchFailures, EveryFailureIsSaidOnStandardErrorWithAStatus) {
  write("in.txt", "kouen\n");
  fs::create_directory(dir_ / "folder");
  const std::string here = dir_.string() + "/";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string err;     // a part of standard error
    const char* output;  // the output file, or nullptr
    bool output_made;    // whether it exists afterwards
  };
  std::vector<Case> cases = {
      {"the input is a folder",
       {"folder"},
       255,
       "入力用ファイル（" + here + "folder）をオープンできません。",
       "folder.$$$",
       false},
      {"the input cannot be read",
       {"-o=out.txt", "/proc/self/mem"},
       255,
       "入力用ファイル（/proc/self/mem）をオープンできません。",
       "out.txt",
       false},
      {"the output's folder is missing",
       {"-o=nodir/out.txt", "in.txt"},
       255,
       " * 出力用ファイル（" + here + "nodir/out.txt）をオープンできません。",
       nullptr,
       false},
      {"the output is a folder",
       {"-o=folder", "in.txt"},
       255,
       " * 出力用ファイル（" + here + "folder）をオープンできません。",
       nullptr,
       false},
      {"the output's disk is full",
       {"--existing=overwrite", "-o=/dev/full", "in.txt"},
       255,
       " * 出力用ファイル（/dev/full）に書き込めません。",
       nullptr,
       false},
      {"the review is a folder",
       {"--review=folder", "-o=out.txt", "in.txt"},
       74,
       "rozu: cannot write the review to folder\n",
       "out.txt",
       true},
      {"the review's disk is full",
       {"--review=/dev/full", "-o=out.txt", "in.txt"},
       74,
       "rozu: cannot write the review to /dev/full\n",
       "out.txt",
       true},
      {"the review's folder cannot be made",
       {"--review=/proc/x/review", "-o=out.txt", "in.txt"},
       74,
       "rozu: cannot write the review to /proc/x/review\n",
       "out.txt",
       true},
      {"the review would replace the input",
       {"--review=in.txt", "-o=out.txt", "in.txt"},
       74,
       "so it is not written",
       "out.txt",
       true},
      {"nothing fails",
       {"--review=review.txt", "-o=out.txt", "in.txt"},
       0,
       "rozu: 1 conversion to check, listed in review.txt\n",
       "out.txt",
       true},
  };
  // A folder that cannot be written to (root writes to it all the same).
  fs::create_directory(dir_ / "read-only");
  fs::permissions(dir_ / "read-only", fs::perms::owner_read | fs::perms::owner_exec);
  if (::geteuid() != 0) {
    cases.push_back({"the output's folder is read-only",
                     {"-o=read-only/out.txt", "in.txt"},
                     255,
                     " * 出力用ファイル（" + here + "read-only/out.txt）をオープンできません。",
                     nullptr,
                     false});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AppRun r = batch(c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    if (c.output != nullptr) {
      EXPECT_EQ(fs::exists(dir_ / c.output), c.output_made);
      if (c.output_made) {
        EXPECT_EQ(read(c.output), "公園\n");
      }
      fs::remove(dir_ / c.output);
    }
    EXPECT_EQ(read("in.txt"), "kouen\n");
  }
}

TEST_F(BatchFailures, ASignalEndsTheRunAsAnAbortDoes) {
  const struct {
    int signal;
    int status;
  } cases[] = {{SIGINT, 130}, {SIGTERM, 143}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.signal);
    fs::remove(dir_ / "in");
    fs::remove(dir_ / "out.txt");
    fs::remove(dir_ / "review.txt");
    int fifo = -1;
    pid_t pid = start_on_fifo({"-o=out.txt"}, "kouen\nkouen\n", "out.txt", "公園\n公園\n", &fifo);
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid, c.signal), 0);
    // The next commit sees the abort; the lines after it are never read.
    const std::string rest = "kouen\nkouen\nkouen\n";
    EXPECT_EQ(::write(fifo, rest.data(), rest.size()), static_cast<ssize_t>(rest.size()));
    ::close(fifo);
    EXPECT_EQ(wait_status(pid), c.status) << read(".stderr");
    EXPECT_EQ(read("out.txt"), "公園\n公園\n公園\n");
    EXPECT_EQ(read(".stdout"), dir_.string() + "/in (3) : この行番号まで変換処理を行った。\n");
    EXPECT_EQ(read("review.txt"),
              "out.txt:1:1: 公園 (公演): another conversion scores as well\n"
              "out.txt:2:1: 公園 (公演): another conversion scores as well\n"
              "out.txt:3:1: 公園 (公演): another conversion scores as well\n");
  }
}

TEST_F(BatchFailures, AKilledRunLeavesTheOldOutputWhole) {
  for (const char* existing : {"--existing=overwrite", "--existing=append"}) {
    SCOPED_TRACE(existing);
    fs::remove(dir_ / "in");
    write("out.txt", "old text\n");
    ::chmod((dir_ / "out.txt").c_str(), 0640);
    int fifo = -1;
    pid_t pid = start_on_fifo({existing, "-o=out.txt"}, "kouen\n", "", "公園", &fifo);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(read("out.txt"), "old text\n");
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    ::close(fifo);
    EXPECT_EQ(wait_status(pid), 128 + SIGKILL);
    EXPECT_EQ(read("out.txt"), "old text\n");
    EXPECT_EQ(temporaries().size(), 1u);
    // The next run replaces the file as a finished run does, and takes the stale file away.
    write("in.txt", "kouen\n");
    AppRun r = batch({existing, "-o=out.txt", "in.txt"});
    EXPECT_EQ(r.status, 0) << r.err;
    const bool append = std::string(existing) == "--existing=append";
    EXPECT_EQ(read("out.txt"), append ? "old text\n公園\n" : "公園\n");
    EXPECT_EQ(temporaries(), std::vector<std::string>{});
    struct stat st {};
    ASSERT_EQ(::stat((dir_ / "out.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
  }
}

}  // namespace
}  // namespace rozu::testing
