// Worker threads owned by the caller, for the batch checks of signature verification.
//
// A Workers object is made with the number of threads a call may use, the calling thread among
// them: threads - 1 are started when it is made (none for 0 or 1), and they stop when it is
// destroyed. A thread that cannot start leaves its share to the calling thread. Verification
// never starts a thread of its own: it uses the Workers it is given, or the calling thread alone.
// Several threads may use one Workers at once; their calls take its threads in turn.
#pragma once

#include "qor/common/export.h"

namespace qor::bls {

class QOR_EXPORT Workers {
 public:
  explicit Workers(unsigned threads);
  ~Workers();
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;

  // The threads a call may use, the calling thread among them; at least 1.
  unsigned Threads() const { return threads_; }

 private:
  unsigned threads_;
};

}  // namespace qor::bls
