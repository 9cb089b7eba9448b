// Word that a run waits while an index is built: the few seconds of a first run, when no cache
// file holds the trigram's index or the second model's (host/mozc) yet. What is shown, and where,
// is the implementation's; the models know nothing of it.
#pragma once

namespace rozu::host::store {

class IndexNotice {
 public:
  virtual ~IndexNotice() = default;
  // An index is about to be built, because no usable cache file holds it; told before each build,
  // so more than once when both models build theirs.
  virtual void building() = 0;
  // Every model the run needs is open: what building() showed can go.
  virtual void finished() = 0;
};

}  // namespace rozu::host::store
