// An index notice that keeps what it is told, in order: 'b' for building(), 'f' for finished().
#pragma once

#include <string>
#include <utility>

#include "host/decoder/index_notice.h"

namespace rozu::host::decoder {

class RecordedNotice : public IndexNotice {
 public:
  void building() override { told_ += 'b'; }
  void finished() override { told_ += 'f'; }
  // What it was told since the last call.
  std::string take() { return std::exchange(told_, {}); }

 private:
  std::string told_;
};

}  // namespace rozu::host::decoder
