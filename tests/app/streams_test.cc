// What reaches the user's standard streams from a --batch run (the terminal front writes its kept
// output through the same console), the host's answer to the existing-output prompt, and the
// progress line. Standard error goes to a file, or to a pseudo-terminal where a rule is about
// terminals.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/app_run.h"

extern char** environ;

namespace rozu::app_test {
namespace {

// "入力用ファイル（" and "）をオープンできません。", the program's message for an input it
// cannot open, in Shift_JIS.
const std::string kNotOpenedSjis =
    "\x93\xFC\x97\xCD\x97p\x83t\x83@\x83"
    "C\x83\x8B\x81i";
const std::string kNotOpenedEndSjis =
    "\x81j\x82\xF0\x83I\x81[\x83v\x83\x93\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1\x81"
    "B\n";
// " というオプションは無効です。" in Shift_JIS.
const std::string kInvalidOptionSjis =
    " \x82\xC6\x82\xA2\x82\xA4\x83I\x83v\x83V\x83\x87\x83\x93\x82\xCD\x96\xB3\x8C\xF8\x82\xC5"
    "\x82\xB7\x81"
    "B";

struct PtyRun {
  int status = -1;
  std::string err;     // what the terminal received (the pty turns "\n" into "\r\n")
  std::string output;  // what the run wrote to the FIFO it was given as its output, if any
};

class Streams : public AppRun {
 protected:
  void SetUp() override {
    AppRun::SetUp();
    write("dict.txt", "わたし\t私\nがくせい\t学生\n");
  }

  // The environment of every run here: the folder's own data and cache, and the locale.
  std::vector<std::string> env(const std::string& locale) const {
    return {"LC_ALL=" + locale, "XDG_DATA_HOME=" + (dir_ / ".data").string(),
            "XDG_CACHE_HOME=" + (dir_ / ".cache").string()};
  }

  std::vector<std::string> with_binary(std::vector<std::string> args) const {
    args.insert(args.begin(), {ROZU_BINARY, "--learn=learning"});
    if (!system_engine_) args.insert(args.begin() + 1, "--dict=dict.txt");
    return args;
  }

  // Whether the runs convert with the system engine, which indexes its models in the folder's
  // cache (empty at the start of each test), rather than with the table dictionary.
  bool system_engine_ = false;

  // rozu with `args` (after the table dictionary), standard output and error into files.
  RunResult batch(std::vector<std::string> args, const std::string& locale = "C.UTF-8") {
    return run_in(dir_, with_binary(std::move(args)), env(locale));
  }

  // rozu with `args`, standard error on a pseudo-terminal of 100 columns, standard output into a
  // file, standard input from /dev/null, in a session of its own. With `held_output`, the name of
  // a FIFO in the folder that the run writes its output file to (more than the FIFO's 4 KiB), the
  // run is held up by hold() and lasts longer than the progress line waits before it first shows,
  // whatever the speed of the build; what it writes there is PtyRun::output.
  PtyRun on_pty(std::vector<std::string> args, const std::string& locale = "C.UTF-8",
                const std::string& held_output = "") {
    PtyRun result;
    int master = -1;
    int slave = -1;
    winsize size{};
    size.ws_col = 100;
    size.ws_row = 30;
    EXPECT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
    if (master < 0) return result;
    int fifo = -1;
    if (!held_output.empty()) {
      const fs::path path = dir_ / held_output;
      EXPECT_EQ(mkfifo(path.c_str(), 0644), 0);
      // Opened for reading and writing, so that the run's opens of it (the program looks whether
      // its output exists by opening it for reading) never wait for the other end.
      fifo = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
      EXPECT_GE(fifo, 0);
      EXPECT_EQ(fcntl(fifo, F_SETPIPE_SZ, 4096), 4096);  // one page: held up early
    }
    std::vector<std::string> argv_strings = with_binary(std::move(args));
    std::vector<char*> argv;
    for (std::string& a : argv_strings) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_strings = env(locale);
    for (char** e = environ; *e != nullptr; ++e) env_strings.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& e : env_strings) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string out_path = (dir_ / ".stdout").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, slave, 2);
    posix_spawn_file_actions_addclose(&actions, master);
    posix_spawn_file_actions_addclose(&actions, slave);
    posix_spawn_file_actions_addchdir_np(&actions, dir_.c_str());
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    ::close(slave);
    EXPECT_EQ(rc, 0);
    if (rc == 0) {
      if (fifo >= 0) hold(fifo, pid);
      // Read until the last holder of the terminal's other side is gone (EIO), draining the FIFO
      // as the run fills it; a run that does not end within a minute is stopped.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      char buf[4096];
      auto drain = [&] {
        for (ssize_t n; fifo >= 0 && (n = ::read(fifo, buf, sizeof buf)) > 0;) {
          result.output.append(buf, static_cast<size_t>(n));
        }
      };
      for (;;) {
        pollfd fds[2] = {{master, POLLIN, 0}, {fifo, POLLIN, 0}};
        if (::poll(fds, 2, 100) < 0 && errno != EINTR) {
          ADD_FAILURE() << "poll: " << std::strerror(errno);
          break;
        }
        if (std::chrono::steady_clock::now() > deadline) {
          ADD_FAILURE() << "the run did not end within a minute";
          ::kill(pid, SIGKILL);
          break;
        }
        drain();
        if (fds[0].revents == 0) continue;
        ssize_t n = ::read(master, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        result.err.append(buf, static_cast<size_t>(n));
      }
      int wait_status = 0;
      waitpid(pid, &wait_status, 0);
      result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
      drain();
    }
    if (fifo >= 0) ::close(fifo);
    ::close(master);
    return result;
  }

  // Holds up the run `pid` that writes to the FIFO `fifo` (which holds less than the run writes,
  // so that it cannot end meanwhile): as soon as the run has written to it, it is left unread
  // for 300 ms, three times as long as the progress line waits before it first shows.
  static void hold(int fifo, pid_t pid) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int queued = 0;
    while (ioctl(fifo, FIONREAD, &queued) == 0 && queued == 0) {
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) != 0 || std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << "the run ended, or went on for a minute, without writing its output";
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
};

// --- Standard output and error.

TEST_F(Streams, TheProgramsTextComesInTheLocalesCharacterSet) {
  const std::string missing = (dir_ / "missing.txt").string();
  RunResult utf8 = batch({"--batch", "-g", "missing.txt"}, "C.UTF-8");
  EXPECT_EQ(utf8.status, 255);
  EXPECT_EQ(utf8.err, "\n入力用ファイル（" + missing + "）をオープンできません。\n");
  RunResult c = batch({"--batch", "-g", "missing.txt"}, "C");
  EXPECT_EQ(c.err, "\n" + kNotOpenedSjis + missing + kNotOpenedEndSjis);
}

TEST_F(Streams, NoEscapeSequencesReachAFile) {
  // A bad option: the usage screen (which clears the screen and reverses its heading), then the
  // message in white.
  RunResult bad = batch({"--batch", "-z", "memo.txt"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.err.find('\033'), std::string::npos) << bad.err;
  EXPECT_EQ(bad.err.find("  ROZU.EXE ver.1.21 ― ATOK8 による ANK テキスト変換"), 0u) << bad.err;
  EXPECT_NE(bad.err.find(" * -z というオプションは無効です。"), std::string::npos) << bad.err;
  // A whole run: the function-key line switches never come out.
  write("memo.txt", "watashi\n");
  RunResult run = batch({"--batch", "-g", "memo.txt"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, "");
}

TEST_F(Streams, ColoursReachATerminalButThePc98SwitchesDoNot) {
  PtyRun bad = on_pty({"--batch", "-z", "memo.txt"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.err.find("\033[H\033[2J\033[7m  ROZU.EXE ver.1.21"), 0u) << bad.err;
  EXPECT_NE(bad.err.find(" \033[47m * -z というオプションは無効です。\033[m"), std::string::npos)
      << bad.err;
  EXPECT_EQ(bad.err.find("\033[>"), std::string::npos) << bad.err;

  write("memo.txt", "watashi\n");
  PtyRun run = on_pty({"--batch", "-g", "memo.txt"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err.find("\033[>"), std::string::npos) << run.err;
}

TEST_F(Streams, KeysPassesTheProgramsBytesUnchanged) {
  write("keys.txt", "");
  RunResult bad = batch({"--keys=keys.txt", "-z", "memo.txt"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.err.find("\033[2J\033[7m  ROZU.EXE ver.1.21 \x81\\ ATOK8 "), 0u) << bad.err;
  EXPECT_NE(bad.err.find(" \033[47m * -z" + kInvalidOptionSjis + "\033[m"), std::string::npos)
      << bad.err;
}

// --- The existing-output prompt.

TEST_F(Streams, ExistingAnswersTheProgramsPromptInEveryFront) {
  write("memo.txt", "watashi\n");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string output;
  };
  const Case cases[] = {
      {"--batch, overwrite", {"--batch", "--existing=overwrite", "-g", "memo.txt"}, "私\n"},
      {"--batch, append", {"--batch", "--existing=append", "-g", "memo.txt"}, "前\n私\n"},
      {"key script, append",
       {"--keys=keys.txt", "--existing=append", "-g", "memo.txt"},
       "前\n私\n"},
  };
  write("keys.txt", "");  // no key: the host answers
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write("memo.$$$", "前\n");
    RunResult run = batch(c.args);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(read("memo.$$$"), c.output);
  }
}

TEST_F(Streams, BatchWithoutExistingEndsBeforeWritingWithStatusThree) {
  write("memo.txt", "watashi\n");
  write("memo.$$$", "前\n");
  write("named.out", "前\n");
  struct Case {
    std::vector<std::string> args;
    std::string output;  // the file the program derived
  };
  const Case cases[] = {
      {{"--batch", "-g", "memo.txt"}, "memo.$$$"},
      {{"--batch", "-g", "-o=named.out", "memo.txt"}, "named.out"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    RunResult run = batch(c.args);
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.err, "rozu: the output file " + (dir_ / c.output).string() +
                           " exists; --batch cannot answer the program's question, so give "
                           "--existing=overwrite or --existing=append\n");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(read(c.output), "前\n");
  }
  EXPECT_FALSE(fs::exists(dir_ / "learning"));
}

// --- The progress line of --batch.

TEST_F(Streams, ProgressIsShownOnATerminalAndNowhereElse) {
  std::string text;
  for (int i = 0; i < 1000; ++i) text += "watashi ha gakusei desu.\n";
  write("long.txt", text);
  const std::string expected_output = [] {
    std::string out;
    for (int i = 0; i < 1000; ++i) out += "私は学生です。\n";
    return out;
  }();
  PtyRun shown = on_pty({"--batch", "--existing=overwrite", "-g", "-r", "-o=held.out", "long.txt"},
                        "C.UTF-8", "held.out");
  EXPECT_EQ(shown.status, 0) << shown.err;
  EXPECT_TRUE(shown.output == expected_output)
      << shown.output.size() << " bytes, not " << expected_output.size();
  // Drawn over itself: "\r", the line (progress_text), the rest of the row cleared; and cleared
  // at the end.
  const std::string start = "\rrozu: ";
  size_t first = shown.err.find(start);
  ASSERT_NE(first, std::string::npos) << shown.err;
  size_t end = shown.err.find("\033[K", first);
  ASSERT_NE(end, std::string::npos) << shown.err;
  const std::string line = shown.err.substr(first + 1, end - first - 1);
  EXPECT_NE(line.find(" lines, "), std::string::npos) << line;
  EXPECT_NE(line.find("% of 24 KiB, "), std::string::npos) << line;
  EXPECT_LT(line.size(), 100u);
  EXPECT_EQ(shown.err.size() - shown.err.rfind("\r\033[K"), 4u) << shown.err;  // the end

  RunResult in_a_file = batch({"--batch", "--existing=overwrite", "-g", "long.txt"});
  EXPECT_EQ(in_a_file.status, 0);
  EXPECT_EQ(in_a_file.err, "");
}

// --- The notice of a first run's index builds.

TEST_F(Streams, TheIndexingNoticeIsShownOnATerminalAndNowhereElse) {
  system_engine_ = true;
  write("memo.txt", "watashi\n");
  const std::string notice = "rozu: indexing the dictionaries (once) …";
  const fs::path cache = dir_ / ".cache" / "rozu";
  struct Case {
    const char* name;
    bool terminal;
    bool cache_empty;  // the run builds the indexes
    std::string err;   // on a terminal, the start of standard error (a progress line may follow)
  };
  const Case cases[] = {
      {"a file, building", false, true, ""},
      {"a terminal, from the cache", true, false, ""},
      {"a terminal, building", true, true, notice + "\r\033[K"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.cache_empty) fs::remove_all(cache);
    std::vector<std::string> args = {"--batch", "--existing=overwrite", "-g", "memo.txt"};
    std::string err;
    if (c.terminal) {
      PtyRun run = on_pty(args);
      EXPECT_EQ(run.status, 0) << run.err;
      err = run.err;
    } else {
      RunResult run = batch(args);
      EXPECT_EQ(run.status, 0) << run.err;
      err = run.err;
    }
    EXPECT_EQ(read("memo.$$$"), "私\n");
    EXPECT_TRUE(fs::exists(cache)) << "no index was cached";
    if (!c.terminal) {
      EXPECT_EQ(err, "");
    } else if (c.err.empty()) {
      EXPECT_EQ(err.find("indexing"), std::string::npos) << err;
    } else {
      EXPECT_EQ(err.substr(0, c.err.size()), c.err) << err;
      EXPECT_EQ(err.find(notice, 1), std::string::npos) << "shown twice: " << err;
    }
  }
}

}  // namespace
}  // namespace rozu::app_test
