// pellar-diff's protocol parsers, on any line: a request, a reply and an operations reply. None
// crashes; a request that parses is written back by RequestLine to a line that parses to the same
// request, and a reply that parses has either outputs or a refusal.
#include <string>

#include "check.h"
#include "pellar/diff/protocol.h"

using pellar::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace diff = pellar::diff;
  const std::string_view line = pellar::fuzz::Text(data, size);
  if (const auto request = diff::ParseRequest(line); request && request->op != nullptr) {
    const auto again =
        diff::ParseRequest(diff::RequestLine(request->id, *request->op, request->inputs));
    Check(again && again->id == request->id && again->op == request->op &&
              again->inputs == request->inputs,
          "protocol: a request written again parses to itself");
  }
  if (const auto reply = diff::ParseReply(line, 1)) {
    Check(reply->Refused() == reply->sentinel.has_value(), "protocol: a refusal has both keys");
    Check(!reply->Refused() || reply->out.empty(), "protocol: a refusal has no outputs");
  }
  (void)diff::ParseOperationsReply(line);
  return 0;
}
