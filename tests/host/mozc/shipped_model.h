// A fixture over the data set Debian's mozc-server package ships: skips, saying
// so, where it is not installed; the index is built into a temporary folder.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "host/mozc/mozc_model.h"
#include "tests/host/decoder/temp_dir.h"

namespace rozu::host::mozc {

class ShippedModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::access(kDefaultDataPath, R_OK) != 0) {
      GTEST_SKIP() << kDefaultDataPath
                   << " is not installed (Debian package mozc-server; scripts/deps installs it)";
    }
    MozcOptions o;
    o.cache_dir = dir_.path();
    std::string error;
    model_ = MozcModel::open(o, error);
    ASSERT_NE(model_, nullptr) << error;
  }

  decoder::TempDir dir_;
  std::unique_ptr<MozcModel> model_;
};

}  // namespace rozu::host::mozc
