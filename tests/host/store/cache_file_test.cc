// Cache files: opened only when regular, saved over whatever else stands in their place, and the
// temporary files of runs killed while saving one cleared away.
#include "host/store/cache_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/store/whole_file.h"
#include "tests/host/decoder/temp_dir.h"

namespace rozu::host::store {
namespace {

namespace fs = std::filesystem;
using decoder::TempDir;

// The id of a process that has ended and been reaped, so that none runs under it (for as long as
// the system does not hand the id out again, which it does only after going round all the others).
pid_t ended_process() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

TEST(CacheFile, AFifoInPlaceOfACacheIsNotWaitedForAndIsReplaced) {
  TempDir dir;
  const std::string path = dir.path() + "/model-0123456789abcdef.index";
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << std::strerror(errno);
  EXPECT_FALSE(open_cache(path).has_value());
  const std::vector<std::uint8_t> bytes = {'i', 'n', 'd', 'e', 'x'};
  ASSERT_TRUE(save_cache(path, bytes));
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path)));
  auto file = open_cache(path);
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(std::string(file->data(), file->data() + file->size()), "index");
}

TEST(CacheFile, TemporariesOfEndedRunsAreRemovedAndNothingElse) {
  TempDir dir;
  const std::string folder = dir.path();
  const std::string ended = std::to_string(ended_process());
  // A process that runs: this one's child, waiting to be told to end.
  int hold[2];
  ASSERT_EQ(::pipe(hold), 0);
  const pid_t waiting = ::fork();
  if (waiting == 0) {
    char c;
    ::close(hold[1]);
    while (::read(hold[0], &c, 1) < 0 && errno == EINTR) {
    }
    ::_exit(0);
  }
  ::close(hold[0]);
  const std::string running = std::to_string(waiting);
  const std::string own = std::to_string(::getpid());
  struct Case {
    std::string name;
    bool removed;
  };
  const std::vector<Case> cases = {
      {"model-0123456789abcdef.index.tmp." + ended, true},
      {"mozc-fedcba9876543210.index.tmp." + ended, true},  // another cache of the same kind
      {"model-0123456789abcdef.index.tmp." + running, false},
      {"model-0123456789abcdef.index.tmp." + own, false},
      {"model-0123456789abcdef.index.tmp.0" + ended, false},
      {"model-0123456789abcdef.index.tmp." + ended + "x", false},
      {"model-0123456789abcdef.index.tmp.", false},
      {"model-0123456789abcdef.index.tmp.99999999999999999999", false},
      {".index.tmp." + ended, false},
      {"model-0123456789abcdef.index", false},
      {"notes.txt.tmp." + ended, false},
      {"model-0123456789abcdef.index.tmpx" + ended, false},
  };
  for (const Case& c : cases) std::ofstream(folder + "/" + c.name) << "partial";
  // A folder under such a name is not a file this writer left.
  fs::create_directory(folder + "/model-1111111111111111.index.tmp." + ended);

  const std::string cache = folder + "/model-0123456789abcdef.index";
  EXPECT_TRUE(open_cache(cache).has_value())
      << "a regular file is mapped (its checks are the caller's)";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fs::exists(folder + "/" + c.name), !c.removed);
  }
  EXPECT_TRUE(fs::is_directory(folder + "/model-1111111111111111.index.tmp." + ended));
  ::close(hold[1]);
  int status = 0;
  ::waitpid(waiting, &status, 0);
}

}  // namespace
}  // namespace rozu::host::store
