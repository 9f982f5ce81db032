// The library's public operations as flat rows: the one registry of operations that the extended
// vector files and pellar-diff both run. Each operation is declared once, in the file of its
// family (ops_thresholds.cc, ops_bls.cc, ops_ids.cc, ops_cert.cc, ops_profiles.cc), with its name,
// its family, its keys, the sentinels its refusals may be or wrap, this library's answer, the same
// answer through the C interface (qor.h), and a generator of random requests; the catalogue makes
// its cases from the operation (Operation::Case). operations.json describes them all as data
// (operations_file.h).
//
// An operation has a name (lower-case words joined by "_") and fixed input and output keys, each
// with a kind. Inputs and outputs never share a key, so a vector row holds "name", "op", the
// inputs and the outputs side by side.
//
// Kinds of value:
//   kHex      a byte string as lower-case hex; `bytes` is its exact length, 0 for any length
//   kHexList  fixed-width items concatenated, as hex; `bytes` is the width of one item (a list of
//             node IDs is 20 bytes an item, of public keys 48); the empty text is the empty list
//   kText     a text (UTF-8)
//   kBool     true or false
//   kU8 kU16 kU32 kU64   an unsigned integer of that width
//   kI64      a signed 64-bit integer
// In a Row, an unsigned kind is held as std::uint64_t and kI64 as std::int64_t; Run also takes the
// other integer alternative when its value fits. pellar-diff's protocol sends kU64 and kI64 values
// as decimal strings and every narrower integer as a JSON number.
//
// Run answers in one of two forms:
//   success   exactly the operation's output keys;
//   refusal   exactly {"error": the library's error text, "sentinel": the name of the sentinel the
//             error is or wraps, "" for a plain error that wraps none}.
// A malformed request (a key missing, extra or of the wrong kind, bad hex, a text that is not
// UTF-8, a length the operation's types cannot hold) is not an answer of the library: Run returns
// an error wrapping ErrMalformedCase "%w: REASON" instead. An operation is looked up by its name
// once, where the name comes in (FindOperation); everything after holds the Operation.
//
// Everything is deterministic: the same inputs give the same outputs on every call.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string_view>

#include "pellar/core/cert/corpora.h"
#include "pellar/json.h"
#include "qor/capi/status_internal.h"
#include "qor/consensus/config/bridge_profile.h"
#include "qor/consensus/config/security_profile.h"
#include "qor/consensus/engine/chain/cert.h"
#include "qor/errors/error.h"

namespace pellar::cases {

enum class Kind { kHex, kHexList, kText, kBool, kU8, kU16, kU32, kU64, kI64 };

struct Key {
  std::string_view name;
  Kind kind;
  std::size_t bytes = 0;  // kHex: exact length, 0 for any; kHexList: the width of one item
};

class In;      // the checked inputs of a request (request.h)
class Random;  // the random state of pellar-diff's generators (random.h)
struct Case;   // a catalogue case (catalogue.h)

// The answer to a well-formed request (Call checks it first). `body` gives the outputs or the
// library's error, which Run writes in the refusal form; `through_c` gives the outputs or the
// refusal form itself, and an error only for a failure of the C interface. Either may still find
// the request malformed (ErrMalformedCase: paired lists of different lengths).
using Body = qor::errors::Result<Row> (*)(const In&);

// A random request of an operation, well-formed for it; the same Random state gives the same one.
using Generator = Row (*)(Random&);

struct Operation {
  std::string_view name;
  std::string_view family;  // the family that declares it: ops_FAMILY.cc
  std::span<const Key> inputs;
  std::span<const Key> outputs;  // the success keys
  // Every sentinel its refusals may be or wrap (the tests hold the catalogue's refusals and
  // random requests to it); empty when it refuses none, or with plain errors alone.
  std::span<const qor::errors::Sentinel* const> sentinels;
  Body body;         // this library's answer (Call, Run)
  Body through_c;    // the same answer from qor_ calls alone (RunThroughC)
  Generator random;  // pellar-diff's random requests
  // The verdict words of cert_verify.json, for the engine's Verify; empty for the others.
  std::span<const VerdictWord> verdicts = {};

  // This library's result of `request`: its outputs, or the library's error as it is (Run
  // writes it in the refusal form); ErrMalformedCase for a malformed request.
  [[nodiscard]] qor::errors::Result<Row> Call(const Row& request) const;

  // This library's answer to `request`: its outputs or its refusal (the forms above), or
  // ErrMalformedCase for a malformed request.
  [[nodiscard]] qor::errors::Result<Row> Run(const Row& request) const;

  // The same answer from the C interface (qor.h) alone (`through_c`): the error text taken from
  // qor_error_text and the sentinel's name from qor_status_name. The request is checked as Run
  // checks it; the C interface's own failures (a bad argument, memory) are no answer of the
  // library and come back as an error, as a malformed request does.
  [[nodiscard]] qor::errors::Result<Row> RunThroughC(const Row& request) const;

  // A case of the catalogue: this operation on `request`, named "OPERATION/`what`".
  cases::Case Case(std::string_view what, Row request) const;
};

// Every operation, in a fixed order.
std::span<const std::reference_wrapper<const Operation>> Operations();

// The operation named `name`, or null.
const Operation* FindOperation(std::string_view name);

// The keys of a refusal.
inline constexpr std::string_view kErrorKey = "error";
inline constexpr std::string_view kSentinelKey = "sentinel";

inline constexpr qor::errors::Sentinel ErrMalformedCase{"cases: malformed case"};

// The refusal form of an answer: the error's text and the name of its sentinel.
Row RefusalRow(const qor::errors::Error& error);

// The input keys of a record, as the operations that take it read them: a position's ten keys
// (vote_message, marshal_binary), a chain security profile's 29 (every field but ProfileHash) and a
// bridge profile's 14. The records' field tables are in records.h.
Row PositionInputs(const qor::chain::VotePosition& pos);
Row ProfileInputs(const qor::config::ChainSecurityProfile& p);
Row BridgeInputs(const qor::config::BridgeProfile& p);

// A public sentinel, the name it has in the engine's vocabulary (its C++ name) and its status in
// the C interface: one entry of the library's one table of sentinels.
using NamedSentinel = qor::capi::SentinelStatus;

// Every sentinel an operation's refusal can be or wrap. The table lists a sentinel that wraps
// others' texts before those it may wrap (ErrBase58Decoding before the Base58 decoder's own
// errors), so that the name of an error is that of the first entry it is or wraps: the sentinel
// of the outermost layer that refused.
std::span<const NamedSentinel> Sentinels();

// The name of the first entry of Sentinels() that `error` is or wraps; "" when none.
std::string_view SentinelName(const qor::errors::Error& error);

// The operations, by family; Operations() lists them all.
namespace ops {

// Stake and committee thresholds (ops_thresholds.cc).
extern const Operation kTwoThirdsStakeFloor, kHalfStakeFloor, kEqualStakeSupermajorityThreshold,
    kVeskQuorum, kVeskSignerFloor, kAlphaForK;

// BLS keys, signatures and their encodings (ops_bls.cc).
extern const Operation kSecretKeyFromSeed, kSecretKeyFromBytes, kPublicKey, kSign, kVerify,
    kPublicKeyFromBytes, kSignatureFromBytes, kBatchVerify;

// Node and short IDs and their texts, cb58 and hex (ops_ids.cc).
extern const Operation kNodeIDString, kNodeIDFromString, kNodeIDUnmarshalJSON, kShortIDFromString,
    kShortIDFromPrefixedString, kToShortID, kCb58Encode, kCb58Decode, kHexDecode;

// The vote message, certificates, their encoding and verification, key tables (ops_cert.cc).
extern const Operation kVoteMessage, kMarshalBinary, kUnmarshalBinary, kKeyTable,
    kKeyTableFromSecretKeys, kCertVerify, kCertVerifyForPolicy;

// Chain security and bridge profiles (ops_profiles.cc).
extern const Operation kProfileValidate, kProfileHash, kBridgeProfileValidate;

}  // namespace ops

}  // namespace pellar::cases
