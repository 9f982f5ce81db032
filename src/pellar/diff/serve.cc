#include "pellar/diff/serve.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "pellar/cases/ops.h"
#include "pellar/diff/protocol.h"

namespace pellar::diff {

namespace {

int Fail(std::string_view why) {
  std::fprintf(stderr, "pellar-wrapper: %.*s\n", static_cast<int>(why.size()), why.data());
  return 2;
}

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

qor::errors::Result<std::string> AnswerLine(std::string_view line,
                                            const std::vector<std::string_view>& ops,
                                            const Answer& answer) {
  auto request = ParseRequest(line);
  if (!request) return std::unexpected(request.error());
  if (request->op == kOperationsOp) return OperationsReplyLine(ops);
  auto reply = answer(request->op, request->inputs);
  if (!reply) return std::unexpected(reply.error());
  return ReplyLine(request->id, *cases::findOperation(request->op), *reply);
}

int Serve(int in, int out, const std::vector<std::string_view>& ops, const Answer& answer) {
  std::string input, replies;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(in, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Fail(std::string("read standard input: ") + std::strerror(errno));
    if (n == 0) return input.empty() ? 0 : Fail("the last request has no line feed");
    input.append(buf, static_cast<std::size_t>(n));
    std::size_t start = 0;
    for (std::size_t nl; (nl = input.find('\n', start)) != std::string::npos; start = nl + 1) {
      const std::string_view line(input.data() + start, nl - start);
      // The replies already made go out before a failure, so the client sees where it happened.
      const auto fail = [&](std::string_view why) {
        WriteAll(out, replies);
        return Fail(std::string(why) + ": " + std::string(line));
      };
      auto reply = AnswerLine(line, ops, answer);
      if (!reply) return fail(reply.error().Text());
      replies += *reply;
      replies.push_back('\n');
    }
    input.erase(0, start);
    if (input.size() > kMaxLine) {
      WriteAll(out, replies);
      return Fail("a request line over " + std::to_string(kMaxLine) + " bytes");
    }
    if (!WriteAll(out, replies))
      return Fail(std::string("write standard output: ") + std::strerror(errno));
    replies.clear();
  }
}

}  // namespace pellar::diff
