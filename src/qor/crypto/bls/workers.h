// Worker threads owned by the caller, for the batch checks of signature verification.
//
// A Workers object is made with the number of threads a call may use, the calling thread among
// them: threads - 1 are started when it is made (none for 0 or 1), wait parked between calls, and
// are stopped and joined when it is destroyed. A thread that cannot start leaves its share to the
// calling thread; nothing is thrown. Without threads (the wasm32 build) none starts and
// Threads() is 1. Verification never starts a thread of its own: it uses the Workers it is given,
// or the calling thread alone.
//
// Several threads may use one Workers at once: each call does its own work on its calling thread
// and hands the rest to whichever of the workers is free, so calls share the threads and never
// wait for one another's work. A Workers must outlive every call that uses it.
#pragma once

#include <memory>

#include "qor/common/export.h"

namespace qor::bls {

class WorkerPool;

class QOR_EXPORT Workers {
 public:
  explicit Workers(unsigned threads);
  ~Workers();
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;

  // The threads a call may use, the calling thread among them: the number asked for, less the
  // threads that could not start, and at least 1.
  unsigned Threads() const;

 private:
  friend class Access;
  explicit Workers(std::unique_ptr<WorkerPool> pool);

  std::unique_ptr<WorkerPool> pool_;
};

}  // namespace qor::bls
