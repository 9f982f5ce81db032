// The caller's worker threads: started once, each call's tasks taken by its calling thread and by
// whichever workers are free; between calls they park.
#include "qor/crypto/bls/workers.h"

#include <algorithm>
#include <chrono>

#include "qor/crypto/bls/bls_internal.h"

namespace qor::bls {

#ifdef QOR_NO_THREADS
Workers::Workers(unsigned) : Workers(std::make_unique<WorkerPool>()) {}
#else
namespace {

// How long a call waiting for the last of its tasks spins before it parks, which costs about
// 100 us of CPU on the development machine at real-time priority and 10 us otherwise: the tasks
// of a check end within one of its items of one another. A worker parks at once when it finds
// no task: a check keeps its threads until it is done, and the next call comes after at least a
// final exponentiation on its calling thread.
constexpr std::chrono::microseconds kWaitSpin{200};

// Spins until ready() or `spin` has passed; ready()'s last answer.
template <class Ready>
bool SpinUntil(std::chrono::microseconds spin, const Ready& ready) {
  const auto deadline = std::chrono::steady_clock::now() + spin;
  for (;;) {
    for (int i = 0; i < 64; ++i) {
      if (ready()) return true;
    }
    if (std::chrono::steady_clock::now() >= deadline) return ready();
  }
}

}  // namespace

std::jthread StartStdThread(std::function<void()> work) { return std::jthread(std::move(work)); }

WorkerPool::WorkerPool(unsigned threads, StartThread start) {
  try {
    workers_.reserve(std::max(threads, 1u) - 1);
    for (unsigned i = 1; i < threads; ++i) {
      try {
        workers_.push_back(start([this] { Serve(); }));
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

void WorkerPool::RunJob(std::size_t n, const void* task, void (*call)(const void*, std::size_t)) {
  if (workers_.empty() || n <= 1) {
    for (std::size_t i = 0; i < n; ++i) call(task, i);
    return;
  }
  Job job{.task = task, .call = call, .n = n};
  {
    const std::scoped_lock lock(mutex_);
    jobs_.push_back(&job);
    if (parked_ > 0) wake_.notify_all();
  }
  for (std::size_t i; (i = job.next.fetch_add(1)) < n;) {
    call(task, i);
    job.done.fetch_add(1);
  }
  {
    // A worker finds jobs only under the lock: once this one is gone, none can take it up.
    const std::scoped_lock lock(mutex_);
    if (const auto it = std::ranges::find(jobs_, &job); it != jobs_.end()) {
      jobs_.erase(it);
    }
  }
  // Workers still running tasks of this call finish them before it returns.
  if (SpinUntil(kWaitSpin, [&] { return job.done.load() == n; })) return;
  std::unique_lock lock(mutex_);
  finished_.wait(lock, [&] { return job.done.load() == n; });
}

void WorkerPool::Serve() {
  for (;;) {
    std::unique_lock lock(mutex_);
    if (jobs_.empty() && !stop_) {
      ++parked_;
      wake_.wait(lock, [&] { return stop_ || !jobs_.empty(); });
      --parked_;
    }
    if (stop_) return;
    Job& job = *jobs_.front();
    const std::size_t i = job.next.fetch_add(1), n = job.n;
    if (i + 1 >= n) {  // its last task taken, or none left
      jobs_.pop_front();
    }
    lock.unlock();
    // Without a task of its own, this thread cannot hold the call back: its job may be gone.
    if (i >= n) continue;
    job.call(job.task, i);
    // Once done reaches n the call may return and its job go away: no more is read from it.
    if (job.done.fetch_add(1) + 1 == n) {
      const std::scoped_lock finishing(mutex_);
      finished_.notify_all();
    }
  }
}

Workers::Workers(unsigned threads)
    : Workers(std::make_unique<WorkerPool>(threads, StartStdThread)) {}
#endif

Workers::Workers(std::unique_ptr<WorkerPool> pool) : pool_(std::move(pool)) {}

Workers::~Workers() = default;

unsigned Workers::Threads() const { return pool_->Threads(); }

}  // namespace qor::bls
