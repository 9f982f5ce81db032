// Internals of the bls module, not installed: the values behind the handles and Access, the one
// class that reads them; signature decoding into a bare point; the pool behind Workers; and the
// batch check with its random source. Tests replace the way the pool starts threads and the
// random source.
#pragma once

#include <blst.h>
#include <string.h>  // explicit_bzero

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "qor/common/bytes.h"
#include "qor/crypto/bls/bls.h"
#include "qor/crypto/bls/workers.h"
#include "qor/errors/error.h"

namespace qor::bls {

struct SecretKey::Value {
  blst_scalar scalar;

  Value() = default;
  Value(const Value&) = delete;
  Value& operator=(const Value&) = delete;
  ~Value() { explicit_bzero(&scalar, sizeof scalar); }
};

struct PublicKey::Value {
  blst_p1_affine point;
};

struct Signature::Value {
  blst_p2_affine point;
};

struct MessageHash::Value {
  blst_p2_affine point;
};

#ifdef QOR_NO_THREADS
// Without threads (wasm32): whatever number a Workers was made with, a call's tasks all run on
// the calling thread, in order.
class WorkerPool {
 public:
  unsigned Threads() const { return 1; }

  template <class Task>
  void Run(std::size_t n, const Task& task) {
    for (std::size_t i = 0; i < n; ++i) task(i);
  }
};
#else
// Starts a thread that runs `work`, or throws (std::system_error, std::bad_alloc, ...) when none
// starts.
using StartThread = std::jthread (*)(std::function<void()> work);

// std::jthread's own start.
std::jthread StartStdThread(std::function<void()> work);

// The threads behind a Workers: threads - 1 started by `start` when it is made. Run hands out
// the tasks of one call: the calling thread takes them one at a time, and so does every worker
// that is free, so that a call whose workers are busy with other calls runs alone rather than
// waiting. A worker with nothing to do parks on a condition variable; a call waiting for its
// last task spins for a little while first.
class WorkerPool {
 public:
  WorkerPool(unsigned threads, StartThread start);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // The workers that started, and the calling thread.
  unsigned Threads() const { return static_cast<unsigned>(workers_.size()) + 1; }

  // Runs task(0) to task(n - 1), each once, and returns when all have run. Tasks must not throw.
  template <class Task>
  void Run(std::size_t n, const Task& task) {
    RunJob(n, &task, [](const void* t, std::size_t i) { (*static_cast<const Task*>(t))(i); });
  }

 private:
  struct Job {
    const void* task;
    void (*call)(const void* task, std::size_t i);
    std::size_t n;
    std::atomic<std::size_t> next{0};  // the first task not taken
    std::atomic<std::size_t> done{0};  // tasks that have run
  };

  void RunJob(std::size_t n, const void* task, void (*call)(const void*, std::size_t));
  void Serve();

  std::mutex mutex_;
  std::condition_variable wake_;      // a worker waits here for a job
  std::condition_variable finished_;  // a call waits here for the last of its tasks
  std::deque<Job*> jobs_;             // calls that may have tasks not taken, oldest first
  std::size_t parked_ = 0;            // workers waiting on wake_
  bool stop_ = false;
  std::vector<std::jthread> workers_;
};
#endif

// Builds handles around values and reads them back: the only code that reaches into the handles.
class Access {
 public:
  static std::shared_ptr<SecretKey::Value> NewSecret() {
    return std::make_shared<SecretKey::Value>();
  }
  static SecretKey Make(std::shared_ptr<const SecretKey::Value> v) {
    SecretKey sk;
    sk.value_ = std::move(v);
    return sk;
  }
  static PublicKey Make(const blst_p1_affine& point) {
    PublicKey pk;
    pk.value_ = std::make_shared<const PublicKey::Value>(PublicKey::Value{point});
    return pk;
  }
  static Signature Make(const blst_p2_affine& point) {
    Signature sig;
    sig.value_ = std::make_shared<const Signature::Value>(Signature::Value{point});
    return sig;
  }
  static MessageHash MakeHash(const blst_p2_affine& point) {
    MessageHash hash;
    hash.value_ = std::make_shared<const MessageHash::Value>(MessageHash::Value{point});
    return hash;
  }
  static const blst_p2_affine* Get(const MessageHash& hash) {
    return hash.value_ ? &hash.value_->point : nullptr;
  }
  static const blst_scalar* Get(const SecretKey& sk) {
    return sk.value_ ? &sk.value_->scalar : nullptr;
  }
  static const blst_p1_affine* Get(const PublicKey& pk) {
    return pk.value_ ? &pk.value_->point : nullptr;
  }
  static const blst_p2_affine* Get(const Signature& sig) {
    return sig.value_ ? &sig.value_->point : nullptr;
  }
#ifndef QOR_NO_THREADS
  // Workers on threads started by `start`.
  static Workers MakeWorkers(unsigned threads, StartThread start) {
    return Workers(std::make_unique<WorkerPool>(threads, start));
  }
#endif
  // The pool of `workers`; null for null.
  static WorkerPool* Get(Workers* workers) { return workers ? workers->pool_.get() : nullptr; }
};

// `msg` hashed to G2 with the signing tag.
blst_p2 HashToG2(ByteView msg);

// The checks of SignatureFromBytes: null when `sig_bytes` decodes, the point then in `out`;
// otherwise the sentinel it is refused with.
const errors::Sentinel* DecodeSignature(ByteView sig_bytes, blst_p2_affine& out);

// Fills `out` from a random source; false when the source fails.
using RandomSource = bool (*)(std::span<byte> out);

// getentropy, the operating system's source.
bool SystemRandom(std::span<byte> out);

// FirstInvalidSignatures with the scalars drawn from `random`.
std::vector<std::size_t> FirstInvalidSignaturesFrom(std::span<const MessageBatch> batches,
                                                    Workers* workers, RandomSource random);

}  // namespace qor::bls
