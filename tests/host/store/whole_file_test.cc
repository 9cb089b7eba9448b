// The one writer of whole files: links followed to the file they name, what is not a regular file
// written in place or replaced as the caller asks, nothing left behind when it fails, and a write
// that signals interrupt carried on to the end.
#include "host/store/whole_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/host/decoder/temp_dir.h"

namespace rozu::host::store {
namespace {

namespace fs = std::filesystem;
using decoder::TempDir;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The names in `dir`, sorted, as one string ("a b c").
std::string names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  std::string all;
  for (const std::string& name : names) all += (all.empty() ? "" : " ") + name;
  return all;
}

TEST(WholeFile, ALinkStaysALinkAndTheFileItNamesIsReplaced) {
  TempDir dir;
  const fs::path root = dir.path();
  fs::create_directories(root / "data");
  fs::create_directories(root / "home");
  std::ofstream(root / "data/real.txt") << "old";
  ::chmod((root / "data/real.txt").c_str(), 0600);
  // home/learn -> home/hop (relative) -> data/real.txt (absolute): a chain across folders.
  fs::create_symlink("hop", root / "home/learn");
  fs::create_symlink(root / "data/real.txt", root / "home/hop");
  // A link whose file does not exist yet: the file is made where it points.
  fs::create_symlink("../data/new.txt", root / "home/fresh");

  for (OtherFiles others : {OtherFiles::kWrittenInPlace, OtherFiles::kReplaced}) {
    SCOPED_TRACE(others == OtherFiles::kReplaced ? "replaced" : "written in place");
    const std::string text = others == OtherFiles::kReplaced ? "replaced\n" : "in place\n";
    ASSERT_TRUE(write_whole_file((root / "home/learn").string(), text, others));
    EXPECT_TRUE(fs::is_symlink(root / "home/learn"));
    EXPECT_TRUE(fs::is_symlink(root / "home/hop"));
    EXPECT_EQ(read_file(root / "data/real.txt"), text);
    EXPECT_EQ(fs::status(root / "data/real.txt").permissions(),
              fs::perms::owner_read | fs::perms::owner_write)
        << "a file replaced keeps its permissions";
    ASSERT_TRUE(write_whole_file((root / "home/fresh").string(), text, others));
    EXPECT_TRUE(fs::is_symlink(root / "home/fresh"));
    EXPECT_EQ(read_file(root / "data/new.txt"), text);
    EXPECT_EQ(names_in(root / "data"), "new.txt real.txt") << "no temporary file is left";
    EXPECT_EQ(names_in(root / "home"), "fresh hop learn");
  }
}

TEST(WholeFile, WhatIsNotARegularFileIsWrittenInPlaceOrReplacedAsAsked) {
  TempDir dir;
  const fs::path root = dir.path();
  // A device is written in place, behind a link too; asked to replace, the link gives way.
  ASSERT_TRUE(write_whole_file("/dev/null", "text", OtherFiles::kWrittenInPlace));
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  fs::create_symlink("/dev/null", root / "null");
  ASSERT_TRUE(write_whole_file((root / "null").string(), "text", OtherFiles::kWrittenInPlace));
  EXPECT_TRUE(fs::is_symlink(root / "null"));
  ASSERT_TRUE(write_whole_file((root / "null").string(), "text", OtherFiles::kReplaced));
  EXPECT_FALSE(fs::is_symlink(root / "null"));
  EXPECT_EQ(read_file(root / "null"), "text");
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  // A FIFO asked to be replaced becomes a regular file, without waiting for a reader.
  ASSERT_EQ(::mkfifo((root / "fifo").c_str(), 0600), 0) << std::strerror(errno);
  ASSERT_TRUE(write_whole_file((root / "fifo").string(), "cache", OtherFiles::kReplaced));
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(root / "fifo")));
  EXPECT_EQ(read_file(root / "fifo"), "cache");
  // Missing folders are made.
  ASSERT_TRUE(write_whole_file((root / "a/b/c").string(), "deep"));
  EXPECT_EQ(read_file(root / "a/b/c"), "deep");
}

TEST(WholeFile, AFailedWriteLeavesNoTemporaryFile) {
  TempDir dir;
  const fs::path root = dir.path();
  // A folder in the way: the temporary file is written, then cannot be renamed over it.
  fs::create_directories(root / "cache/taken");
  EXPECT_FALSE(write_whole_file((root / "cache/taken").string(), "x", OtherFiles::kReplaced));
  EXPECT_FALSE(write_whole_file((root / "cache/taken").string(), "x", OtherFiles::kWrittenInPlace));
  EXPECT_TRUE(fs::is_directory(root / "cache/taken"));
  EXPECT_EQ(names_in(root / "cache"), "taken");
  // A file where a folder should be.
  std::ofstream(root / "plain") << "x";
  EXPECT_FALSE(write_whole_file((root / "plain/below").string(), "x"));
  EXPECT_EQ(read_file(root / "plain"), "x");
}

std::atomic<int> signals_taken{0};
void take_signal(int) { signals_taken.fetch_add(1); }

// The system call thread `tid` of this process is blocked in, or -1 while it runs.
long blocked_in(pid_t tid) {
  std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/syscall");
  std::string first;
  in >> first;
  if (first.empty() || first == "running") return -1;
  return std::stol(first);
}

// A write to a pipe that signals interrupt, with a handler installed without SA_RESTART: the first
// signal cuts a write short once the pipe is full, the next ones find it blocked before it wrote
// anything (EINTR). Each signal is sent only once the writer is blocked in write(2) with the pipe
// full, so each is certain to interrupt it; every byte must still arrive, in order.
TEST(WholeFile, AWriteInterruptedBySignalsGoesOnToTheEnd) {
  TempDir dir;
  const std::string fifo = dir.path() + "/pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
  struct sigaction action {};
  action.sa_handler = take_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: interrupted calls fail with EINTR
  struct sigaction before {};
  ASSERT_EQ(::sigaction(SIGUSR1, &action, &before), 0);

  std::string text(1 << 20, '\0');
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i * 7 % 26);
  std::atomic<pid_t> writer_tid{0};
  std::atomic<bool> written{false};
  std::atomic<bool> done{false};
  std::thread writer([&] {
    writer_tid = static_cast<pid_t>(::syscall(SYS_gettid));
    written = write_whole_file(fifo, text, OtherFiles::kWrittenInPlace);
    done = true;
  });
  const int reader = ::open(fifo.c_str(), O_RDONLY);
  ASSERT_GE(reader, 0) << std::strerror(errno);
  const int capacity = ::fcntl(reader, F_GETPIPE_SZ);
  ASSERT_GT(capacity, 0);
  while (writer_tid == 0) std::this_thread::yield();
  constexpr int kSignals = 4;
  for (int sent = 0; sent < kSignals && !done; ++sent) {
    int queued = 0;
    while (!done && (blocked_in(writer_tid) != SYS_write ||
                     ::ioctl(reader, FIONREAD, &queued) != 0 || queued < capacity)) {
      std::this_thread::yield();
    }
    if (done) break;  // it gave up: what it wrote is checked below
    ASSERT_EQ(::pthread_kill(writer.native_handle(), SIGUSR1), 0);
    while (signals_taken < sent + 1) std::this_thread::yield();
  }
  std::string got;
  char buffer[65536];
  for (ssize_t n; (n = ::read(reader, buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    ASSERT_GT(n, 0) << std::strerror(errno);
    got.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(reader);
  writer.join();
  ::sigaction(SIGUSR1, &before, nullptr);
  EXPECT_EQ(signals_taken, kSignals);
  EXPECT_TRUE(written);
  EXPECT_EQ(got.size(), text.size());
  EXPECT_TRUE(got == text);
}

}  // namespace
}  // namespace rozu::host::store
