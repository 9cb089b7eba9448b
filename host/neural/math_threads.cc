/*
 * Picks a thread count from the process's CPU affinity and gives the same count to OpenBLAS and
 * the worker pool.
 */
#include "host/neural/math_threads.h"

#include <sched.h>

#include <algorithm>

#include "host/neural/blas.h"
#include "host/neural/worker_pool.h"

namespace rozu::host::neural {
namespace {

constexpr int kMostThreads = 8;

}  // namespace

int default_math_threads() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // One core stands when the affinity call fails.
  int cores = 1;
  if (sched_getaffinity(0, sizeof set, &set) == 0) cores = std::max(1, CPU_COUNT(&set));
  return std::min(cores, kMostThreads);
}

void set_math_threads(int n) {
  const int threads = n < 1 ? default_math_threads() : n;
  blas::set_threads(threads);
  workers::set_threads(threads);
}

}  // namespace rozu::host::neural
