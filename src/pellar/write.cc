#include "pellar/write.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>

#include "pellar/fatal.h"

namespace pellar {

namespace {

std::string Clean(std::string_view path) {
  if (path.empty()) return ".";
  const bool rooted = path.front() == '/';
  std::vector<std::string_view> parts;
  std::size_t leading_dotdots = 0;  // ".." elements a relative path cannot drop
  std::size_t i = 0;
  while (i < path.size()) {
    const std::size_t end = std::min(path.find('/', i), path.size());
    const std::string_view part = path.substr(i, end - i);
    i = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (parts.size() > leading_dotdots) {
        parts.pop_back();
      } else if (!rooted) {
        parts.push_back(part);
        ++leading_dotdots;
      }
      continue;
    }
    parts.push_back(part);
  }
  std::string out = rooted ? "/" : "";
  for (std::size_t k = 0; k < parts.size(); ++k) {
    if (k > 0) out.push_back('/');
    out.append(parts[k]);
  }
  return out.empty() ? "." : out;
}

[[noreturn]] void Fail(std::string_view op, std::string_view path, int err) {
  Fatal(SystemError(op, path, err));
}

// The step that failed and its errno.
struct Failure {
  std::string_view op;
  int err;
};

// Temporary names tried before giving up; a name is taken only when a stale file holds it.
constexpr int kTemporaryNameAttempts = 100;

std::optional<Failure> WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Failure{"write", errno};
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return std::nullopt;
}

// Writes `data` to a new temporary file in the directory `dirfd`, flushes it to disk, renames it
// to `base` and flushes the directory. Before the rename, a failure removes the temporary file.
std::optional<Failure> Replace(int dirfd, const std::string& base, std::string_view data) {
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; fd < 0; ++attempt) {
    temporary = "." + base + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
    fd = ::openat(dirfd, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                  0644);
    if (fd < 0 && (errno != EEXIST || attempt + 1 == kTemporaryNameAttempts))
      return Failure{"open", errno};
  }
  std::optional<Failure> failure = WriteAll(fd, data);
  if (!failure && ::fsync(fd) != 0) failure = Failure{"sync", errno};
  // Linux releases the descriptor even when close reports EINTR.
  if (::close(fd) != 0 && errno != EINTR && !failure) failure = Failure{"close", errno};
  if (!failure && ::renameat(dirfd, temporary.c_str(), dirfd, base.c_str()) != 0)
    failure = Failure{"rename", errno};
  if (failure) {
    ::unlinkat(dirfd, temporary.c_str(), 0);
    return failure;
  }
  // Makes the rename itself durable. EINVAL: a file system that cannot sync a directory.
  if (::fsync(dirfd) != 0 && errno != EINVAL) return Failure{"sync", errno};
  return std::nullopt;
}

}  // namespace

std::string SystemError(std::string_view op, std::string_view path, int err) {
  const char* text = strerrordesc_np(err);
  std::string reason = text != nullptr ? text : "errno " + std::to_string(err);
  if (!reason.empty() && reason[0] >= 'A' && reason[0] <= 'Z')
    reason[0] = static_cast<char>(reason[0] - 'A' + 'a');
  std::string message(op);
  message += " ";
  message += path;
  message += ": " + reason;
  return message;
}

void PrintOut(std::string_view text) {
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
    Fail("write", "standard output", errno);
}

void PrepareProcess() {
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor is `fd`: those below it are open by now.
    if (::open("/dev/null", O_RDONLY) != fd) Fail("open", "/dev/null", errno);
  }
}

std::string JoinPath(std::string_view dir, std::string_view name) {
  if (dir.empty()) return Clean(name);
  std::string joined(dir);
  joined += "/";
  joined += name;
  return Clean(joined);
}

void ReplaceFile(const std::string& path, std::string_view data) {
  const std::size_t slash = path.rfind('/');
  const std::string parent = slash == std::string::npos ? "."
                             : slash == 0               ? "/"
                                                        : path.substr(0, slash);
  const std::string base = path.substr(slash + 1);

  // Errors name `path`, the file the user asked for, whichever step fails.
  const int dirfd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirfd < 0) Fail("open", path, errno);
  const std::optional<Failure> failure = Replace(dirfd, base, data);
  ::close(dirfd);
  if (failure) Fail(failure->op, path, failure->err);
}

void write(std::string_view dir, std::string_view name, const std::vector<Row>& rows) {
  ReplaceFile(JoinPath(dir, name), EncodeRows(rows));
  PrintOut("  " + std::string(name) + " (" + std::to_string(rows.size()) + " rows)\n");
}

}  // namespace pellar
