// The Debian package carries the program's version: debian/changelog's newest entry names the
// version that rozu --version gives (the project's VERSION in CMakeLists.txt).
#include <gtest/gtest.h>

#include <string>

#include "tests/app/app_run.h"

namespace rozu::app_test {
namespace {

class Package : public AppRun {};

TEST_F(Package, TheChangelogNamesTheProgramsVersion) {
  const std::string changelog = read_file(fs::path(ROZU_SOURCE_DIR) / "debian/changelog");
  // "rozu (1.21) unstable; urgency=medium"
  const std::string head = changelog.substr(0, changelog.find('\n'));
  ASSERT_EQ(head.rfind("rozu (", 0), 0u) << head;
  const std::string version = head.substr(6, head.find(')') - 6);
  RunResult run = rozu({"--version"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out.rfind("rozu " + version + "\n", 0), 0u) << run.out << " against " << head;
}

}  // namespace
}  // namespace rozu::app_test
