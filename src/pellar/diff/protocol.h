// The line protocol between pellar-diff and a wrapper over another implementation (docs/diff.md
// is the guide for ports). One JSON object a line, each way; the wrapper answers every request, in
// order, with the request's id.
//
//   request  {"id":N,"in":{INPUTS},"op":"NAME"}
//   answer   {"id":N,"out":{OUTPUTS}}
//   refusal  {"error":"TEXT","id":N,"sentinel":"NAME"}
//   first    {"id":0,"op":"operations"}  ->  {"id":0,"ops":["NAME",...]}
//
// INPUTS and OUTPUTS are flat objects keyed as the operation's keys (cases/ops.h): byte strings
// and lists as lower-case hex, texts as strings, booleans, integers up to 32 bits as JSON
// numbers and the 64-bit kinds as decimal strings, so that a reader parsing numbers as doubles
// loses nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pellar/cases/ops.h"
#include "pellar/json.h"
#include "qor/errors/error.h"

namespace pellar::diff {

inline constexpr std::string_view kOperationsOp = "operations";

// The longest line either side accepts, in bytes, its line feed excluded: a longer one is a
// failure of the side that wrote it.
inline constexpr std::size_t kMaxLine = 4u << 20;

// Requests written before their replies are read, at most: the wrapper may count on it.
inline constexpr std::size_t kMaxInFlight = 64;

// Every malformed message, either way, wraps ErrProtocol; a reply whose id is not the request's
// wraps ErrWrongId.
inline constexpr qor::errors::Sentinel ErrProtocol{"malformed message"};
inline constexpr qor::errors::Sentinel ErrWrongId{"reply out of order"};

struct Request {
  std::uint64_t id = 0;
  const cases::Operation* op = nullptr;  // null for the operations request
  Row inputs;                            // as Operation::Run takes them
};

// The request line for `op`'s case `inputs` (values as Operation::Run takes them).
std::string RequestLine(std::uint64_t id, const cases::Operation& op, const Row& inputs);

// The first request: which operations do you implement?
std::string OperationsRequestLine();

// A request line read back: id, operation (looked up here, by its name) and inputs converted by the
// operation's key kinds. Unknown operations, missing or extra keys and values of the wrong kind
// wrap ErrProtocol.
[[nodiscard]] qor::errors::Result<Request> ParseRequest(std::string_view line);

// The reply line to request `id` carrying `answer`: a Row from Operation::Run, either the
// operation's outputs or a refusal ({"error", "sentinel"}).
std::string ReplyLine(std::uint64_t id, const cases::Operation& op, const Row& answer);

// The reply to the operations request.
std::string OperationsReplyLine(const std::vector<std::string_view>& ops);

// A reply as compared: either outputs or a refusal. Every value is kept as its JSON text in
// canonical form (a string re-encoded, a number as written, true or false), so that a number
// sent where a string belongs, or 1.0 for 1, differs.
struct Reply {
  std::map<std::string, std::string> out;
  std::optional<std::string> error, sentinel;  // both set for a refusal
  bool Refused() const { return error.has_value(); }
  bool operator==(const Reply&) const = default;
};

// The reply to request `id`. An id other than `id`: ErrWrongId. Not JSON, not an object, a key
// other than "id", "out", "error" and "sentinel" (the keys named), "out" beside "error" or
// "sentinel", neither "out" nor "error" with "sentinel", or an output value that is not a string,
// number or boolean: ErrProtocol.
[[nodiscard]] qor::errors::Result<Reply> ParseReply(std::string_view line, std::uint64_t id);

// The operations named in the reply to the operations request: "id" 0 and "ops", nothing else.
[[nodiscard]] qor::errors::Result<std::vector<std::string>> ParseOperationsReply(
    std::string_view line);

}  // namespace pellar::diff
