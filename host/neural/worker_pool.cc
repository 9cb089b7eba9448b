/*
 * Shares out the indexes of a task among a set of waiting threads and the caller. run() publishes
 * the task under mutex_, wakes the workers, takes indexes from the shared counter next_ as they
 * do, and waits until each worker has reported back. call_ keeps run() and resize() apart, while
 * mutex_ guards what the workers read.
 */
#include "host/neural/worker_pool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "host/neural/math_threads.h"

namespace rozu::host::neural::workers {
namespace {

class Pool {
 public:
  explicit Pool(int threads) { resize(threads); }
  ~Pool() { resize(1); }

  // Joins the old workers and starts threads - 1 new ones, as the caller of run() is the remaining
  // thread: 4 starts three, and 1 none, which is how the destructor ends them.
  void resize(int threads) {
    const std::lock_guard turn(call_);
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    for (auto& worker : workers_) worker.join();
    workers_.clear();
    stopping_ = false;
    // A new worker waits for the next task, not the last one.
    for (int i = 1; i < threads; ++i) workers_.emplace_back([this, at = generation_] { work(at); });
  }

  // A task must not call run() or set_threads() itself: call_ is held until the last index is done
  // and is not recursive.
  void run(std::size_t count, const std::function<void(std::size_t)>& task) {
    if (count == 0) return;
    const std::lock_guard turn(call_);
    if (workers_.empty() || count == 1) {
      for (std::size_t i = 0; i < count; ++i) task(i);
      return;
    }
    {
      const std::lock_guard lock(mutex_);
      task_ = &task;
      count_ = count;
      next_ = 0;
      // Counts every worker, even one that will find no index left: each still reads the borrowed
      // task and next_, so run() may not return before all have reported.
      busy_ = workers_.size();
      ++generation_;
    }
    wake_.notify_all();
    take(task, count);
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return busy_ == 0; });
    task_ = nullptr;
  }

 private:
  void take(const std::function<void(std::size_t)>& task, std::size_t count) {
    // Each thread's last fetch goes past the end: with count 3 and two threads next_ finishes at
    // 5.
    for (std::size_t i = next_.fetch_add(1); i < count; i = next_.fetch_add(1)) task(i);
  }

  void work(std::size_t seen) {
    for (;;) {
      const std::function<void(std::size_t)>* task = nullptr;
      std::size_t count = 0;
      {
        std::unique_lock lock(mutex_);
        // Comparing generations lets a worker that was not yet waiting when the notification came
        // still find its task.
        wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
        if (stopping_) return;
        seen = generation_;
        task = task_;
        count = count_;
      }
      take(*task, count);
      {
        const std::lock_guard lock(mutex_);
        --busy_;
      }
      done_.notify_one();
    }
  }

  std::mutex call_;  // one run() or resize() at a time
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::vector<std::thread> workers_;
  const std::function<void(std::size_t)>* task_ = nullptr;
  std::size_t count_ = 0, busy_ = 0, generation_ = 0;
  std::atomic<std::size_t> next_{0};
  bool stopping_ = false;
};

Pool& pool() {
  static Pool instance(default_math_threads());
  return instance;
}

}  // namespace

void run(std::size_t count, const std::function<void(std::size_t)>& task) {
  pool().run(count, task);
}

void set_threads(int n) { pool().resize(std::max(1, n)); }

}  // namespace rozu::host::neural::workers
