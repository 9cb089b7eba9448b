// The home of a run of the test binary (see test_home.cc): a fresh folder under the build tree,
// removed when the run ends, for the tests' temporary files.
#pragma once

#include <filesystem>

namespace rozu::testing {

const std::filesystem::path& test_run_folder();

}  // namespace rozu::testing
