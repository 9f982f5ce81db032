#include "pellar/write.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "qor/errors/fatal.h"

namespace pellar {

namespace {

std::string clean(std::string_view path) {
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

// The system's reason for errno `err`, in lower case as the rest of the message is.
std::string reason(int err) {
  const char* text = strerrordesc_np(err);
  std::string out = text != nullptr ? text : "errno " + std::to_string(err);
  if (!out.empty() && out[0] >= 'A' && out[0] <= 'Z')
    out[0] = static_cast<char>(out[0] - 'A' + 'a');
  return out;
}

[[noreturn]] void fail(std::string_view op, const std::string& path, int err) {
  std::string message(op);
  message += " " + path + ": " + reason(err);
  qor::errors::Fatal(message);
}

}  // namespace

std::string joinPath(std::string_view dir, std::string_view name) {
  if (dir.empty()) return clean(name);
  std::string joined(dir);
  joined += "/";
  joined += name;
  return clean(joined);
}

void write(std::string_view dir, std::string_view name, const std::vector<Row>& rows) {
  const std::string data = EncodeRows(rows);
  const std::string path = joinPath(dir, name);

  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) fail("open", path, errno);

  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail("write", path, errno);
    done += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0 && errno != EINTR) fail("close", path, errno);

  std::printf("  %.*s (%zu rows)\n", static_cast<int>(name.size()), name.data(), rows.size());
}

}  // namespace pellar
