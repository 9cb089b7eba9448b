/*
 * Runs counted tasks on the worker pool with several thread counts, then from two threads at once,
 * and checks that no index is skipped or repeated.
 */
#include "host/neural/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "host/neural/math_threads.h"

namespace rozu::host::neural {
namespace {

TEST(WorkerPool, RunsEveryTaskOnceWhateverTheThreads) {
  for (const int threads : {1, 2, 5}) {
    SCOPED_TRACE(threads);
    workers::set_threads(threads);
    for (const std::size_t count : {0u, 1u, 3u, 1000u}) {
      // Tasks may run on different threads, so the counters are atomic; a count of 0 makes an
      // empty vector and must call nothing.
      std::vector<std::atomic<int>> seen(count);
      workers::run(count, [&](std::size_t i) { seen[i].fetch_add(1); });
      for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(seen[i].load(), 1) << i;
    }
  }
  // Two callers at once take turns, and each gets all of its own tasks done.
  std::atomic<int> total{0};
  // Both callers run with the 5 threads that the loop above set last.
  std::thread other([&] {
    for (int n = 0; n < 50; ++n) workers::run(40, [&](std::size_t) { total.fetch_add(1); });
  });
  for (int n = 0; n < 50; ++n) workers::run(40, [&](std::size_t) { total.fetch_add(1); });
  other.join();
  EXPECT_EQ(total.load(), 2 * 50 * 40);
  set_math_threads(0);
}

}  // namespace
}  // namespace rozu::host::neural
