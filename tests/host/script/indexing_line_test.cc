// The line a terminal's standard error shows while the first run builds its indexes, on a
// pseudo-terminal and on a pipe.
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>

#include "host/script/front_layers.h"

namespace rozu::host {
namespace {

// What reaches the other side of `fd` (a terminal's or a pipe's writing end) while `use` runs
// over an IndexingLine on it; the line is gone, and fd closed, before the reading.
std::string written(int fd, int other_side, const std::function<void(IndexingLine&)>& use) {
  {
    IndexingLine line(fd);
    use(line);
  }
  ::close(fd);
  std::string bytes;
  char buf[256];
  for (;;) {
    ssize_t n = ::read(other_side, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // the end of a pipe, EIO on a terminal whose other side is closed
    bytes.append(buf, static_cast<size_t>(n));
  }
  ::close(other_side);
  return bytes;
}

const std::string kShown = "rozu: indexing the dictionaries (once) \xE2\x80\xA6";  // …
const std::string kCleared = "\r\033[K";

TEST(IndexingLine, ATerminalSeesTheLineOnceTillTheModelsAreOpen) {
  struct Case {
    const char* name;
    std::function<void(IndexingLine&)> use;
    std::string seen;
  };
  const Case cases[] = {
      {"both models build",
       [](IndexingLine& line) {
         line.building();
         line.building();
         line.finished();
       },
       kShown + kCleared},
      {"cleared when it goes", [](IndexingLine& line) { line.building(); }, kShown + kCleared},
      {"nothing built", [](IndexingLine& line) { line.finished(); }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int master = -1;
    int slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(written(slave, master, c.use), c.seen);
  }
}

TEST(IndexingLine, NothingReachesAPipe) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  EXPECT_EQ(written(ends[1], ends[0],
                    [](IndexingLine& line) {
                      line.building();
                      line.finished();
                    }),
            "");
}

}  // namespace
}  // namespace rozu::host
