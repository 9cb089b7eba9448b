/*
 * Checks how an output name is built from an input path, and how standard output is silenced for a
 * while and then given back. The second test reads the machine's captured streams to see where
 * each print ended up.
 */
#include "src/driver/files.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "src/console/runtime.h"
#include "tests/atok/atok_test_support.h"

namespace rozu {
namespace {

using testing::ProgramMachine;

TEST(FileRules, DeriveOutputName) {
  struct Case {
    const char* path;
    const char* extension;
    const char* name;
  };
  // Only a dot after the last slash starts an extension: /d.x/memo becomes /d.x/memo.$$$, and
  // /doc/a.b.c loses just its .c.
  const Case cases[] = {
      {"/doc/memo.txt", ".$$$", "/doc/memo.$$$"}, {"/doc/Memo.TXT", ".$$$", "/doc/Memo.$$$"},
      {"/doc/memo", ".$$$", "/doc/memo.$$$"},     {"/doc/a.b.c", ".$$$", "/doc/a.b.$$$"},
      {"/d.x/memo", ".$$$", "/d.x/memo.$$$"},     {"/notes/x.$$$", ".$_$", "/notes/x.$_$"},
      {"memo.txt", ".$$$", "memo.$$$"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    char dest[64] = {};
    EXPECT_EQ(derive_output_name(dest, c.path, c.extension), dest);
    EXPECT_STREQ(dest, c.name);
  }
}

TEST(FileRules, TheStandardOutputIsParkedAndGivenBack) {
  ProgramMachine pm;
  int handle = -1;
  int saved = -1;
  struct sigaction before {};
  // Parking makes the process ignore SIGINT, so the earlier action is kept here and put back at
  // the end for later tests.
  sigaction(SIGINT, nullptr, &before);
  stream_printf(host::kStdout, "before ");
  ASSERT_EQ(park_stdout(&handle, &saved), 0);
  EXPECT_EQ(handle, 1);
  EXPECT_NE(saved, -1);
  struct sigaction during {};
  sigaction(SIGINT, nullptr, &during);
  EXPECT_EQ(during.sa_handler, SIG_IGN);
  stream_printf(host::kStdout, "lost ");
  stream_printf(host::kStderr, "kept ");
  restore_stdout(&handle, &saved);
  EXPECT_EQ(saved, -1);
  stream_printf(host::kStdout, "after");
  EXPECT_EQ(pm.console.out[1], "before after");
  EXPECT_EQ(pm.console.out[2], "kept ");
  sigaction(SIGINT, &before, nullptr);
}

}  // namespace
}  // namespace rozu
