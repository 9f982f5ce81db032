// The wrapper program pellar-diff talks to: a child process fed request lines on its standard
// input, answering with reply lines on its standard output, its standard error left as ours.
//
// Everything is bounded: each batch of requests is written while replies are read, both pipes
// non-blocking under poll, so neither side can block the other; a reply must arrive within the
// timeout of the previous one (or of the batch's start); a reply line longer than the bound is
// refused before it is kept whole. A wrapper that closes its input is an error, never a SIGPIPE
// (the caller ignores SIGPIPE, and the child gets the default action back). The child is stopped
// and reaped on every path: Stop, or the destructor.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pellar/diff/protocol.h"
#include "qor/errors/error.h"

namespace pellar::diff {

// The value of -wrapper split into words as a shell would split them, without running one:
// blanks separate words; '...' keeps its content as it is; "..." keeps its content with \" and
// \\ as escapes; a backslash outside quotes keeps the next character. Nothing is expanded. An
// unterminated quote or an empty command (no words, or an empty first word) is refused.
[[nodiscard]] qor::errors::Result<std::vector<std::string>> SplitWords(std::string_view command);

struct WrapperLimits {
  std::chrono::milliseconds timeout{10'000};  // for each reply
  std::size_t max_line = kMaxLine;            // bytes in one reply line, line feed excluded
};

class WrapperProcess {
 public:
  // Starts argv[0] (looked up in PATH when it has no slash) with the other words as arguments.
  // Fails when it cannot be started, with the system's reason.
  [[nodiscard]] static qor::errors::Result<WrapperProcess> Start(std::vector<std::string> argv,
                                                                 WrapperLimits limits);

  WrapperProcess(WrapperProcess&& other) noexcept;
  WrapperProcess& operator=(WrapperProcess&&) = delete;
  WrapperProcess(const WrapperProcess&) = delete;
  ~WrapperProcess() { Stop(); }

  // Queues each request followed by a line feed and writes what the pipe takes now, without
  // waiting: the rest is written while Receive waits for replies, so the caller can work
  // meanwhile.
  void Send(std::span<const std::string> requests);

  // The next `count` reply lines, in arrival order, without line feeds, writing queued requests
  // meanwhile. On failure (the wrapper exited or closed a pipe, a reply took longer than the
  // timeout, a reply line passed the bound) the error says why and Partial() holds the replies
  // that did arrive; the process is then stopped.
  [[nodiscard]] qor::errors::Result<std::vector<std::string>> Receive(std::size_t count);

  // Send, then Receive of as many replies.
  [[nodiscard]] qor::errors::Result<std::vector<std::string>> Exchange(
      std::span<const std::string> requests) {
    Send(requests);
    return Receive(requests.size());
  }

  // The replies the last Receive got before it failed.
  const std::vector<std::string>& Partial() const { return partial_; }

  // Closes the wrapper's input and waits up to a second for it to exit; then SIGTERM, a second
  // more, SIGKILL; then reaps it. Idempotent.
  void Stop();

 private:
  WrapperProcess(pid_t pid, int in, int out, WrapperLimits limits)
      : pid_(pid), in_(in), out_(out), limits_(limits) {}

  // Writes what the pipe takes now; false when the wrapper no longer reads its input.
  bool Flush();

  // Reaps the child if it has exited (waiting up to `grace`) and says how it ended.
  std::string HowItEnded(std::chrono::milliseconds grace);

  pid_t pid_ = -1;
  int in_ = -1, out_ = -1;  // our ends: its standard input, its standard output
  WrapperLimits limits_;
  std::string outbox_;   // requests not yet written
  std::string pending_;  // bytes read after the last complete line
  std::vector<std::string> partial_;
};

}  // namespace pellar::diff
