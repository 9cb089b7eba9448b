// Every run of the test binary gets a home of its own before any test starts, so that no test
// can read or write the user's files (the learning file, ~/.cache/rozu) even if it forgets to
// pass paths of its own: HOME and XDG_DATA_HOME, XDG_CONFIG_HOME and XDG_STATE_HOME point into a
// fresh folder under the build tree's test-home, which also holds the tests' temporary files and
// is removed at exit; XDG_CACHE_HOME points to test-home/cache, which all runs share, so that the
// model's derived index is built once for all the tests rather than once per test (it is written
// atomically, so parallel runs may race to build it). What the tests start (the rozu binary,
// tmux, the terminal driver) inherits it.
#include "tests/test_home.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

class TestHome {
 public:
  TestHome() {
    namespace fs = std::filesystem;
    const fs::path root = ROZU_TEST_HOME;
    std::error_code error;
    fs::create_directories(root / "cache", error);
    std::string pattern = (root / "run-XXXXXX").string();
    if (error || mkdtemp(pattern.data()) == nullptr) {
      // Nowhere of our own to live: no test may run on the user's home instead.
      std::fprintf(stderr, "rozu_tests: cannot make a home under %s\n", root.c_str());
      std::abort();
    }
    home_ = pattern;
    owner_ = getpid();
    for (const char* sub : {"data", "config", "state"}) fs::create_directories(home_ / sub, error);
    setenv("HOME", home_.c_str(), 1);
    setenv("XDG_DATA_HOME", (home_ / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home_ / "config").c_str(), 1);
    setenv("XDG_STATE_HOME", (home_ / "state").c_str(), 1);
    setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
  }
  ~TestHome() {
    std::error_code ignored;
    if (getpid() == owner_) std::filesystem::remove_all(home_, ignored);
  }
  TestHome(const TestHome&) = delete;
  TestHome& operator=(const TestHome&) = delete;

  const std::filesystem::path& home() const { return home_; }

 private:
  std::filesystem::path home_;
  pid_t owner_ = 0;
};

const TestHome& test_home() {
  static const TestHome home;
  return home;
}

// Made before main, so before any test runs.
const bool kHomeMade = (test_home(), true);

}  // namespace

namespace rozu::testing {

const std::filesystem::path& test_run_folder() { return test_home().home(); }

}  // namespace rozu::testing
