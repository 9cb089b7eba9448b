/*
 * Checks the progress line built from the counts of an input file and the seconds elapsed,
 * including the parts left out when the size or the rate is not known.
 */
#include "host/script/front_layers.h"

#include <gtest/gtest.h>

#include <string>

namespace rozu::host {
namespace {

TEST(ProgressText, LinesSizeRateAndTimeLeft) {
  struct Case {
    const char* name;
    bool size_known;
    uint64_t size;
    uint64_t bytes;
    long lines;
    double seconds;
    std::string text;
  };
  // In the first row 46000 of 122880 bytes is 37%, 1200 lines in 14.1 s is 85 a second, and the
  // remaining 76880 bytes at the same pace take 23.6 s, shown as 0:24. The time left thus follows
  // bytes, not lines. Zero seconds gives no rate, and an empty file counts as 100% read.
  const Case cases[] = {
      {"a regular file, part read", true, 122880, 46000, 1200, 14.1,
       "rozu: 1200 lines, 37% of 120 KiB, 85 lines/s, 0:24 left"},
      {"at the start: no rate yet", true, 100, 10, 1, 0, "rozu: 1 line, 10% of 100 bytes"},
      {"slow, a large file, hours left", true, 3145728, 300, 3, 2,
       "rozu: 3 lines, 0% of 3.0 MiB, 1.5 lines/s, 5:49:30 left"},
      {"all read: nothing left", true, 25000, 25000, 1000, 2,
       "rozu: 1000 lines, 100% of 24 KiB, 500 lines/s"},
      {"an empty file", true, 0, 0, 0, 1, "rozu: 0 lines, 100% of 0 bytes, 0.0 lines/s"},
      {"no regular file: what was read", false, 0, 2048, 40, 4,
       "rozu: 40 lines, 2.0 KiB, 10 lines/s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InputProgress progress;
    progress.opened = true;
    progress.size_known = c.size_known;
    progress.size = c.size;
    progress.bytes = c.bytes;
    progress.lines = c.lines;
    EXPECT_EQ(progress_text(progress, c.seconds), c.text);
  }
}

}  // namespace
}  // namespace rozu::host
