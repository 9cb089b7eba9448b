// cmake --install puts the program, its manual page and the README under the prefix.
#include <gtest/gtest.h>

#include <string>

#include "tests/app/app_run.h"

namespace rozu::app_test {
namespace {

// Installs the build into a temporary prefix with cmake, compares the manual page and README there
// byte for byte with the sources, and starts the installed program. The build folder is taken to
// be the one that holds the tested binary.
class Install : public AppRun {};

TEST_F(Install, IntoATemporaryPrefix) {
  const fs::path build = fs::path(ROZU_BINARY).parent_path();
  const fs::path prefix = dir_ / "prefix";
  RunResult run = run_command({"cmake", "--install", build.string(), "--prefix", prefix.string()});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(read_file(prefix / "share/man/man1/rozu.1"),
            read_file(fs::path(ROZU_SOURCE_DIR) / "man/rozu.1"));
  EXPECT_EQ(read_file(prefix / "share/doc/rozu/README.md"),
            read_file(fs::path(ROZU_SOURCE_DIR) / "README.md"));
  RunResult version = run_command({(prefix / "bin/rozu").string(), "--version"});
  EXPECT_EQ(version.status, 0);
  // The version is spelt out here, so a new release number must change this line too.
  EXPECT_EQ(version.out.rfind("rozu 1.21\n", 0), 0u) << version.out;
}

}  // namespace
}  // namespace rozu::app_test
