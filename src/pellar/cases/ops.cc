/*
 * Turns a flat request row into an operation's answer, by the library itself or through the C
 * interface. Check first holds the row against the operation's key table, so the body that follows
 * can rely on the declared keys being there with the right kinds. Call returns the library's own
 * error, Run rewrites that error as a refusal row, and RunThroughC hands back what the C body
 * made. A malformed request stays an error on each of these paths. A fixed table of references
 * backs the lookup by name.
 */
#include "pellar/cases/ops.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <variant>

#include "pellar/cases/records.h"
#include "pellar/cases/request.h"
#include "pellar/json_reader.h"

namespace pellar::cases {

namespace {

using qor::errors::Error;
using qor::errors::Result;

// The empty text passes, an odd number of digits fails, and so does "0A", because upper case is
// refused rather than folded.
bool IsLowerHex(std::string_view s) {
  return s.size() % 2 == 0 && std::all_of(s.begin(), s.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

// kU64 takes the default, so the range test in CheckValue cannot fail for it.
std::uint64_t MaxOf(Kind kind) {
  switch (kind) {
    case Kind::kU8:
      return 0xff;
    case Kind::kU16:
      return 0xffff;
    case Kind::kU32:
      return 0xffffffff;
    default:
      return std::numeric_limits<std::uint64_t>::max();
  }
}

std::string_view KindNoun(Kind kind) {
  switch (kind) {
    case Kind::kHex:
    case Kind::kHexList:
      return "lower-case hex text";
    case Kind::kText:
      return "a text";
    case Kind::kBool:
      return "a boolean";
    case Kind::kI64:
      return "a signed 64-bit integer";
    default:
      return "an unsigned integer";
  }
}

// Ok when `value` is of `key`'s kind, within its width and length.
qor::errors::Status CheckValue(const Key& key, const Value& value) {
  const auto wrong = [&](std::string_view what) {
    return std::unexpected(Malformed(std::string(key.name) + " " + std::string(what)));
  };
  switch (key.kind) {
    case Kind::kHex:
    case Kind::kHexList: {
      const auto* s = std::get_if<std::string>(&value);
      if (s == nullptr || !IsLowerHex(*s))
        return wrong("is not " + std::string(KindNoun(key.kind)));
      const std::size_t n = s->size() / 2;
      if (key.kind == Kind::kHex && key.bytes != 0 && n != key.bytes) {
        return wrong("must hold " + std::to_string(key.bytes) + " bytes, not " + std::to_string(n));
      }
      // The width is a divisor here, so a kHexList key must declare a non-zero one. With a width
      // of 48, 96 bytes are two items, 50 bytes are refused, and the empty text gives 0 % 48 == 0,
      // the empty list.
      if (key.kind == Kind::kHexList && n % key.bytes != 0) {
        return wrong("must hold items of " + std::to_string(key.bytes) + " bytes; " +
                     std::to_string(n) + " bytes is not a whole number of them");
      }
      return {};
    }
    case Kind::kText:
      if (!std::holds_alternative<std::string>(value)) return wrong("is not a text");
      if (!IsUtf8(std::get<std::string>(value))) return wrong("is not UTF-8");
      return {};
    case Kind::kBool:
      if (!std::holds_alternative<bool>(value)) return wrong("is not a boolean");
      return {};
    case Kind::kI64:
      if (const auto* u = std::get_if<std::uint64_t>(&value)) {
        // 9223372036854775807 is the last value taken; one more would not fit the signed type.
        if (*u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
          return wrong("is out of range");
        }
        return {};
      }
      if (!std::holds_alternative<std::int64_t>(value)) return wrong("is not an integer");
      return {};
    default: {
      std::uint64_t u = 0;
      if (const auto* p = std::get_if<std::uint64_t>(&value)) {
        u = *p;
      } else if (const auto* i = std::get_if<std::int64_t>(&value)) {
        // The sign is tested before the cast: -1 would otherwise turn into 2^64 - 1 and pass as a
        // kU64.
        if (*i < 0) return wrong("is out of range");
        u = static_cast<std::uint64_t>(*i);
      } else {
        return wrong("is not an integer");
      }
      if (u > MaxOf(key.kind)) return wrong("is out of range");
      return {};
    }
  }
}

// Every operation, in the order pellar-wrapper lists them.
const std::reference_wrapper<const Operation> kOperations[] = {
    ops::kTwoThirdsStakeFloor,
    ops::kHalfStakeFloor,
    ops::kEqualStakeSupermajorityThreshold,
    ops::kVeskQuorum,
    ops::kVeskSignerFloor,
    ops::kAlphaForK,
    ops::kVoteMessage,
    ops::kSecretKeyFromSeed,
    ops::kSecretKeyFromBytes,
    ops::kPublicKey,
    ops::kSign,
    ops::kVerify,
    ops::kPublicKeyFromBytes,
    ops::kSignatureFromBytes,
    ops::kBatchVerify,
    ops::kNodeIDString,
    ops::kNodeIDFromString,
    ops::kNodeIDUnmarshalJSON,
    ops::kShortIDFromString,
    ops::kShortIDFromPrefixedString,
    ops::kToShortID,
    ops::kCb58Encode,
    ops::kCb58Decode,
    ops::kHexDecode,
    ops::kMarshalBinary,
    ops::kUnmarshalBinary,
    ops::kKeyTable,
    ops::kKeyTableFromSecretKeys,
    ops::kCertVerify,
    ops::kCertVerifyForPolicy,
    ops::kProfileValidate,
    ops::kProfileHash,
    ops::kBridgeProfileValidate,
};

// Ok when `inputs` are a well-formed request of `op`: every input key present, of its kind, width
// and length, and no other key.
qor::errors::Status Check(const Operation& op, const Row& inputs) {
  // Declared keys are checked in table order and the first failure is returned, so a missing or
  // bad key is reported ahead of an unexpected one.
  for (const Key& key : op.inputs) {
    const auto it = inputs.find(std::string(key.name));
    if (it == inputs.end())
      return std::unexpected(Malformed("missing key " + std::string(key.name)));
    if (auto ok = CheckValue(key, it->second); !ok) return ok;
  }
  for (const auto& [name, value] : inputs) {
    if (std::none_of(op.inputs.begin(), op.inputs.end(),
                     [&](const Key& k) { return k.name == name; })) {
      return std::unexpected(Malformed("unexpected key " + name));
    }
  }
  return {};
}

}  // namespace

Row PositionInputs(const qor::chain::VotePosition& pos) {
  Row out;
  records::Write(pos, records::kPosition, out);
  return out;
}

Row ProfileInputs(const qor::config::ChainSecurityProfile& p) {
  Row out;
  records::Write(p, records::kProfile, out);
  return out;
}

Row BridgeInputs(const qor::config::BridgeProfile& p) {
  Row out;
  records::Write(p, records::kBridge, out);
  return out;
}

std::span<const std::reference_wrapper<const Operation>> Operations() { return kOperations; }

// A linear scan by exact name. The pointer refers to an operation with static storage, so it stays
// valid for the whole run; an unknown name gives null, which the caller must test.
const Operation* FindOperation(std::string_view name) {
  for (const Operation& op : Operations()) {
    if (op.name == name) return &op;
  }
  return nullptr;
}

std::span<const NamedSentinel> Sentinels() { return qor::capi::kSentinelStatuses; }

std::string_view SentinelName(const Error& error) {
  const NamedSentinel* s = qor::capi::FindSentinel(error);
  return s != nullptr ? s->name : "";
}

Row RefusalRow(const Error& error) {
  return Row{{std::string(kErrorKey), std::string(error.Text())},
             {std::string(kSentinelKey), std::string(SentinelName(error))}};
}

Result<Row> Operation::Call(const Row& request) const {
  if (auto ok = Check(*this, request); !ok) return std::unexpected(ok.error());
  return body(In(request));
}

Result<Row> Operation::Run(const Row& request) const {
  Result<Row> answer = Call(request);
  // The test is on the error, not on the step that raised it, so a mismatch that only the body can
  // see, such as lists of different lengths, also leaves here as an error.
  if (answer || answer.error().Is(ErrMalformedCase)) return answer;
  return RefusalRow(answer.error());
}

Result<Row> Operation::RunThroughC(const Row& request) const {
  if (auto ok = Check(*this, request); !ok) return std::unexpected(ok.error());
  // Nothing is rewritten as in Run: the C body already returns refusals as rows, so an error at
  // this point is not an answer of the library.
  return through_c(In(request));
}

}  // namespace pellar::cases
