/*
 * Splits a command string into words, runs them as a child process joined by two pipes, and trades
 * newline-ended requests and replies with it. Requests gather in outbox_ and drain through Flush,
 * called once from Send and again whenever Receive's poll finds room. Bytes read gather in
 * pending_, where complete lines are cut off as replies and the remainder waits for the next read
 * or the next Receive. A failed Receive keeps its replies in partial_ and ends in Stop, after
 * which pid_ and both descriptors are -1 and the object can only report that it is not running.
 */
#include "pellar/diff/wrapper_process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>
#include <utility>

namespace pellar::diff {

namespace {

using qor::errors::Error;
using qor::errors::Errorf;
using Clock = std::chrono::steady_clock;

// The error number is a parameter because posix_spawnp returns its error, while the other calls
// here leave theirs in errno.
Error SystemError(std::string_view what, int err) {
  return Errorf("%s: %s", what, std::strerror(err));
}

// The -1 left behind makes a second call harmless; a stale number could close a descriptor opened
// since.
void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

}  // namespace

// One pass over the command, with quoted and bare pieces appended to the same word until a blank
// ends it, so a'b'"c" gives abc.
qor::errors::Result<std::vector<std::string>> SplitWords(std::string_view command) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false;
  for (std::size_t i = 0; i < command.size(); ++i) {
    const char c = command[i];
    if (c == ' ' || c == '\t' || c == '\n') {
      if (in_word) words.push_back(std::move(word));
      word.clear();
      in_word = false;
      continue;
    }
    // Set before the quote is looked at, so '' counts as a word though it adds no characters: "a
    // ''" gives "a" and an empty word.
    in_word = true;
    if (c == '\'') {
      const std::size_t end = command.find('\'', i + 1);
      if (end == std::string_view::npos) return std::unexpected(Error::Plain("unterminated '"));
      word.append(command.substr(i + 1, end - i - 1));
      // Leaves i on the closing quote, which the loop's increment then steps over.
      i = end;
    } else if (c == '"') {
      for (++i;; ++i) {
        if (i == command.size()) return std::unexpected(Error::Plain("unterminated \""));
        if (command[i] == '"') break;
        // Before any other character the backslash is itself kept: "\d" in double quotes stays \d.
        if (command[i] == '\\' && i + 1 < command.size() &&
            (command[i + 1] == '"' || command[i + 1] == '\\')) {
          ++i;
        }
        word.push_back(command[i]);
      }
    } else if (c == '\\') {
      // A backslash that ends the command adds nothing.
      if (i + 1 < command.size()) word.push_back(command[++i]);
    } else {
      word.push_back(c);
    }
  }
  if (in_word) words.push_back(std::move(word));
  if (words.empty() || words.front().empty()) return std::unexpected(Error::Plain("empty command"));
  return words;
}

qor::errors::Result<WrapperProcess> WrapperProcess::Start(std::vector<std::string> argv,
                                                          WrapperLimits limits) {
  if (argv.empty()) return std::unexpected(Error::Plain("empty command"));
  int to_child[2], from_child[2];
  if (pipe2(to_child, O_CLOEXEC) != 0) return std::unexpected(SystemError("pipe", errno));
  if (pipe2(from_child, O_CLOEXEC) != 0) {
    // Saved first, since close may overwrite errno.
    const int err = errno;
    close(to_child[0]);
    close(to_child[1]);
    return std::unexpected(SystemError("pipe", err));
  }
  std::vector<char*> args;
  // These pointers borrow argv's strings, so argv must stay unchanged until the spawn returns.
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  // The child reads the one pipe and writes the other as its standard input and output (dup2
  // clears close-on-exec there), with SIGPIPE, which this process ignores, back to its default.
  // A failed exec is posix_spawnp's error.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, to_child[0], 0);
  posix_spawn_file_actions_adddup2(&actions, from_child[1], 1);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  const int err = posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // Our copies of the child's ends must go: while we held the write end of its output, read would
  // never report end of file, even after the child exited.
  close(to_child[0]);
  close(from_child[1]);
  if (err != 0) {
    close(to_child[1]);
    close(from_child[0]);
    return std::unexpected(SystemError("exec " + argv[0], err));
  }
  // Only our ends become non-blocking; the child's ends are separate open files, so it keeps
  // ordinary blocking input and output.
  fcntl(to_child[1], F_SETFL, O_NONBLOCK);
  fcntl(from_child[0], F_SETFL, O_NONBLOCK);
  return WrapperProcess(pid, to_child[1], from_child[0], limits);
}

// The source is left with -1 everywhere, so its destructor's Stop neither signals the child nor
// closes the pipes now owned here.
WrapperProcess::WrapperProcess(WrapperProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      in_(std::exchange(other.in_, -1)),
      out_(std::exchange(other.out_, -1)),
      limits_(other.limits_),
      outbox_(std::move(other.outbox_)),
      pending_(std::move(other.pending_)),
      partial_(std::move(other.partial_)) {}

// Tries waitpid without blocking every 5 ms, at least once even with no grace. An empty result
// means that no end was seen, and pid_ is then unchanged.
std::string WrapperProcess::HowItEnded(std::chrono::milliseconds grace) {
  const auto until = Clock::now() + grace;
  for (;;) {
    int status = 0;
    const pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      // Once reaped, the number may be given to another process, so it is forgotten before
      // anything could signal it.
      pid_ = -1;
      if (WIFEXITED(status)) return "exited with status " + std::to_string(WEXITSTATUS(status));
      if (WIFSIGNALED(status)) {
        // The abbreviation is null for a number without a name; signal 9 gives "was killed by
        // signal 9 (SIGKILL)".
        const char* name = sigabbrev_np(WTERMSIG(status));
        return "was killed by signal " + std::to_string(WTERMSIG(status)) +
               (name ? std::string(" (SIG") + name + ")" : "");
      }
      return "ended";
    }
    if (r < 0 || Clock::now() >= until) return "";
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void WrapperProcess::Send(std::span<const std::string> requests) {
  for (const std::string& r : requests) {
    outbox_ += r;
    outbox_.push_back('\n');
  }
  Flush();
}

// A full pipe (EAGAIN) counts as success: the unwritten rest stays in outbox_ for a later call.
bool WrapperProcess::Flush() {
  while (!outbox_.empty() && in_ >= 0) {
    const ssize_t w = write(in_, outbox_.data(), outbox_.size());
    if (w > 0) {
      outbox_.erase(0, static_cast<std::size_t>(w));
    } else if (w < 0 && errno == EINTR) {
      continue;
    } else {
      return !(w < 0 && errno != EAGAIN);
    }
  }
  return true;
}

qor::errors::Result<std::vector<std::string>> WrapperProcess::Receive(std::size_t count) {
  // Partial must not show replies from an earlier batch.
  partial_.clear();
  std::vector<std::string> replies;
  replies.reserve(count);
  const auto fail = [&](std::string reason) -> qor::errors::Result<std::vector<std::string>> {
    // Callers work out the reason before calling this, because Stop reaps the child and its exit
    // status would be gone.
    partial_ = std::move(replies);
    Stop();
    return std::unexpected(Error::Plain("wrapper " + std::move(reason)));
  };
  const std::string too_long =
      "wrote a reply line over " + std::to_string(limits_.max_line) + " bytes";
  // Complete lines move from pending_ to the replies; false when an incomplete one is too long.
  const auto take_lines = [&]() -> bool {
    std::size_t start = 0;
    for (std::size_t nl;
         replies.size() < count && (nl = pending_.find('\n', start)) != std::string::npos;
         start = nl + 1) {
      if (nl - start > limits_.max_line) return false;
      replies.push_back(pending_.substr(start, nl - start));
    }
    pending_.erase(0, start);
    // Once count is reached, what is left belongs to a later call and is not judged yet. Otherwise
    // it is one unfinished line: with a bound of 4 and two replies wanted, "ab\ncdefg" yields "ab"
    // and fails on the 5 bytes left.
    return replies.size() == count || pending_.size() <= limits_.max_line;
  };
  if (pid_ < 0 || out_ < 0) return fail("is not running");
  // Bytes left by the previous call may already hold enough lines, in which case the loop never
  // polls.
  if (!take_lines()) return fail(too_long);
  auto last_progress = Clock::now();
  char buf[65536];
  while (replies.size() < count) {
    // Its input is polled also when nothing is left to write: POLLERR there means it closed it.
    pollfd fds[2] = {{out_, POLLIN, 0},
                     {in_, static_cast<short>(outbox_.empty() ? 0 : POLLOUT), 0}};
    const auto left = limits_.timeout - (Clock::now() - last_progress);
    if (left <= Clock::duration::zero()) {
      return fail("did not answer within " + std::to_string(limits_.timeout.count()) + " ms");
    }
    // Rounded up, since 0.4 ms cut to 0 would make poll return at once and spin until the
    // deadline. The cap keeps a huge timeout within int.
    const auto wait_ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    const int ready = poll(fds, 2, static_cast<int>(std::min<long long>(wait_ms, 1 << 30)));
    if (ready < 0) {
      // The time left is recomputed from last_progress, so interruptions do not extend the wait.
      if (errno == EINTR) continue;
      return fail(std::string(SystemError("poll", errno).Text()));
    }
    bool input_closed = (fds[1].revents & (POLLERR | POLLHUP)) != 0;
    if ((fds[1].revents & POLLOUT) != 0 && !Flush()) input_closed = true;
    if ((fds[0].revents & (POLLIN | POLLERR | POLLHUP)) != 0) {
      const ssize_t r = read(out_, buf, sizeof buf);
      if (r == 0) {
        // End of file can be seen slightly before the child can be reaped; the short grace lets
        // the error give the exit status instead of just the closed pipe.
        const std::string how = HowItEnded(std::chrono::milliseconds(200));
        return fail(how.empty() ? "closed its standard output" : how);
      }
      if (r < 0 && errno != EAGAIN && errno != EINTR) {
        return fail(std::string(SystemError("read its standard output", errno).Text()));
      }
      if (r > 0) {
        const std::size_t before = replies.size();
        pending_.append(buf, static_cast<std::size_t>(r));
        if (!take_lines()) return fail(too_long);
        // Only a complete line restarts the clock, so a child trickling bytes without a line feed
        // still times out.
        if (replies.size() > before) last_progress = Clock::now();
        continue;  // read everything it wrote before judging a closed input
      }
    }
    if (input_closed) {
      const std::string how = HowItEnded(std::chrono::milliseconds(200));
      return fail(how.empty() ? "closed its standard input" : how);
    }
  }
  return replies;
}

void WrapperProcess::Stop() {
  // End of file on its input is the child's cue to finish by itself; out_ stays open until it is
  // reaped, so its last writes do not meet a closed pipe.
  CloseFd(in_);
  if (pid_ >= 0) {
    if (HowItEnded(std::chrono::seconds(1)).empty() && pid_ >= 0) {
      kill(pid_, SIGTERM);
      if (HowItEnded(std::chrono::seconds(1)).empty() && pid_ >= 0) {
        kill(pid_, SIGKILL);
        // This wait can block because SIGKILL cannot be caught or ignored.
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
      }
    }
  }
  CloseFd(out_);
  outbox_.clear();
  pending_.clear();
}

}  // namespace pellar::diff
