// The comparison at the heart of pellar-diff: cases go to the wrapper in batches, this library
// answers the same cases meanwhile, and each pair of answers is compared. A disagreement is shrunk
// (shrink.h) while the wrapper still disagrees the same way, and kept once per operation and kind.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "pellar/cases/ops.h"
#include "pellar/diff/protocol.h"
#include "pellar/diff/wrapper_process.h"
#include "pellar/json.h"
#include "qor/errors/error.h"

namespace pellar::diff {

// How refusals compare: by exact text and sentinel, or by sentinel alone.
enum class ErrorMode { kText, kSentinel };

struct DiffCase {
  const cases::Operation* op;
  Row inputs;  // as Operation::Run takes them
};

struct OpCounts {
  std::uint64_t sent = 0, agreed = 0, disagreed = 0, skipped = 0;
};

// One minimised disagreement.
struct Disagreement {
  enum class Kind {
    kResult,     // both answered, differently
    kRefused,    // the wrapper refused what this library answers
    kAccepted,   // the wrapper answered what this library refuses
    kSentinel,   // both refused, with different sentinels
    kErrorText,  // the same sentinel, different texts; only with ErrorMode::kText
  };

  std::string op;
  Kind kind;
  std::string request;        // the request line of the smallest case found
  std::string expected, got;  // this library's reply line and the wrapper's
};

// The kind's word in the report and the -json file: "result", "refused", "accepted", "sentinel"
// or "error text".
std::string_view Name(Disagreement::Kind kind);

// The kind of disagreement between `expected` and `got`, or nullopt when they agree.
std::optional<Disagreement::Kind> Compare(const Reply& expected, const Reply& got, ErrorMode mode);

class Differ {
 public:
  Differ(WrapperProcess& wrapper, ErrorMode mode) : wrapper_(wrapper), mode_(mode) {}

  // Asks the wrapper which operations it implements. A wrapper failure, a malformed reply or an
  // operation this library does not know is an error (status 2 for the caller); LastRequest()
  // is the request concerned.
  [[nodiscard]] qor::errors::Status Begin();

  // Sends the cases of operations the wrapper implements (at most kMaxInFlight), counts the
  // others as skipped, and compares every answer. Disagreements are minimised before this
  // returns, their candidates sent kMaxInFlight at a time too. Fails as Begin does.
  // A case that this library refuses as malformed (cases::ErrMalformedCase) is a fault of its
  // source and is not counted.
  [[nodiscard]] qor::errors::Status Check(std::span<const DiffCase> batch);

  const std::map<std::string, OpCounts>& Counts() const { return counts_; }
  const std::vector<Disagreement>& Disagreements() const { return disagreements_; }
  const std::string& LastRequest() const { return last_request_; }
  bool Implements(const cases::Operation* op) const { return implemented_.contains(op); }

 private:
  struct Sent {
    const DiffCase* c;
    std::uint64_t id;
    std::string line;
  };

  struct Outcome {
    bool malformed = false;  // this library refused the case as malformed
    std::string expected_line, got_line;
    Reply expected, got;
  };

  // Sends the requests, computes this library's replies while the wrapper works, and reads and
  // parses the wrapper's replies.
  qor::errors::Result<std::vector<Outcome>> RoundTrip(std::span<const Sent> sent);
  qor::errors::Status Minimise(const DiffCase& c, Disagreement::Kind kind, std::string request,
                               std::string expected, std::string got);

  WrapperProcess& wrapper_;
  ErrorMode mode_;
  std::set<const cases::Operation*> implemented_;
  std::uint64_t next_id_ = 1;
  std::map<std::string, OpCounts> counts_;
  std::set<std::pair<std::string, Disagreement::Kind>> reported_;
  std::vector<Disagreement> disagreements_;
  std::string last_request_;
};

}  // namespace pellar::diff
