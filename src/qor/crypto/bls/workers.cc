// The caller's worker threads: started once, parked between calls, each call's tasks taken by
// its calling thread and by whichever workers are free.
#include "qor/crypto/bls/workers.h"

#include <algorithm>

#include "qor/crypto/bls/bls_internal.h"

namespace qor::bls {

std::jthread startThread(std::function<void()> work) { return std::jthread(std::move(work)); }

WorkerPool::WorkerPool(unsigned threads, StartThread start) {
  try {
    workers_.reserve(std::max(threads, 1u) - 1);
    for (unsigned i = 1; i < threads; ++i) {
      try {
        workers_.push_back(start([this] { serve(); }));
      } catch (...) {
        // This thread's share falls to the calling thread.
      }
    }
  } catch (...) {
    // No room for the threads: the calling thread does everything.
  }
}

WorkerPool::~WorkerPool() {
  {
    const std::scoped_lock lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  workers_.clear();  // joins them, before the members they use go away
}

void WorkerPool::run(std::size_t n, const void* task, void (*call)(const void*, std::size_t)) {
  if (workers_.empty() || n <= 1) {
    for (std::size_t i = 0; i < n; ++i) call(task, i);
    return;
  }
  Job job{.task = task, .call = call, .n = n};
  std::unique_lock lock(mutex_);
  jobs_.push_back(&job);
  lock.unlock();
  for (std::size_t i = 1; i < std::min<std::size_t>(n, threads()); ++i) wake_.notify_one();
  lock.lock();
  while (job.next < job.n) {
    const std::size_t i = job.next++;
    if (job.next == job.n) std::erase(jobs_, &job);
    lock.unlock();
    call(task, i);
    lock.lock();
    ++job.done;
  }
  // Workers still running tasks of this call finish them before it returns.
  job.finished.wait(lock, [&] { return job.done == job.n; });
}

void WorkerPool::serve() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stop_ || !jobs_.empty(); });
    if (stop_) return;
    Job& job = *jobs_.front();
    const std::size_t i = job.next++;
    if (job.next == job.n) jobs_.pop_front();
    lock.unlock();
    job.call(job.task, i);
    lock.lock();
    // Notified under the lock: the call cannot return, and its job go away, before this is done.
    if (++job.done == job.n) job.finished.notify_one();
  }
}

Workers::Workers(unsigned threads) : Workers(std::make_unique<WorkerPool>(threads, startThread)) {}

Workers::Workers(std::unique_ptr<WorkerPool> pool) : pool_(std::move(pool)) {}

Workers::~Workers() = default;

unsigned Workers::Threads() const { return pool_->threads(); }

}  // namespace qor::bls
