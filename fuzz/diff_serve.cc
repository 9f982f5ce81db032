// pellar-wrapper's line handling with this library's answers (Operation::Run): the input is request
// lines. A line is refused as malformed or answered, and an answer is a reply line pellar-diff
// reads as the reply to that request.
#include <string>
#include <vector>

#include "check.h"
#include "pellar/cases/ops.h"
#include "pellar/diff/protocol.h"
#include "pellar/diff/serve.h"

using pellar::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace diff = pellar::diff;
  static const std::vector<std::string_view> ops = [] {
    std::vector<std::string_view> names;
    for (const pellar::cases::Operation& op : pellar::cases::Operations()) names.push_back(op.name);
    return names;
  }();
  std::string_view rest = pellar::fuzz::Text(data, size);
  while (!rest.empty()) {
    const std::size_t end = std::min(rest.find('\n'), rest.size());
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(std::min(end + 1, rest.size()));
    const auto reply = diff::AnswerLine(
        line, ops,
        [](const pellar::cases::Operation& op, const pellar::Row& in) { return op.Run(in); });
    if (!reply) continue;
    Check(reply->find('\n') == std::string::npos, "serve: a reply is one line");
    const auto request = diff::ParseRequest(line);
    Check(request.has_value(), "serve: only a request is answered");
    if (request->op == nullptr) {
      Check(diff::ParseOperationsReply(*reply).has_value(), "serve: the operations reply parses");
    } else {
      Check(diff::ParseReply(*reply, request->id).has_value(), "serve: a reply parses");
    }
  }
  return 0;
}
