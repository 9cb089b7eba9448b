// An index notice that keeps what it is told, and the check that both models tell it of every
// build of their index and of no cache hit.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "host/store/index_notice.h"

namespace rozu::host::decoder {

// Keeps what it is told, in order: 'b' for building(), 'f' for finished().
class RecordedNotice : public store::IndexNotice {
 public:
  void building() override { told_ += 'b'; }
  void finished() override { told_ += 'f'; }
  // What it was told since the last call.
  std::string take() { return std::exchange(told_, {}); }

 private:
  std::string told_;
};

// Opens a model three times through open(cache_dir, notice, error), which returns the model or
// null: into the empty folder `cache_dir`, from it, and without a cache folder. The notice hears
// of the two builds, not of the cache hit. Origin is the model's enum of where its index came from.
template <typename Origin, typename Open>
void expect_notice_of_builds_only(const std::string& cache_dir, Open open) {
  RecordedNotice notice;
  struct Case {
    const char* name;
    std::string cache_dir;
    Origin origin;
    const char* told;
  };
  const Case cases[] = {
      {"first open", cache_dir, Origin::kBuiltAndSaved, "b"},
      {"cache hit", cache_dir, Origin::kCache, ""},
      {"no cache folder", "", Origin::kBuiltInMemory, "b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    auto model = open(c.cache_dir, &notice, error);
    ASSERT_NE(model, nullptr) << error;
    EXPECT_EQ(model->index_origin(), c.origin);
    EXPECT_EQ(notice.take(), c.told);
  }
}

}  // namespace rozu::host::decoder
