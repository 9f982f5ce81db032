#include "qor/errors/fatal.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace qor::errors {

void Fatal(std::string_view message) {
  // A reader of standard output that has gone away must not keep the message from standard
  // error: the flush fails instead of raising SIGPIPE.
  std::signal(SIGPIPE, SIG_IGN);
  std::fflush(stdout);
  std::fwrite(message.data(), 1, message.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
  std::_Exit(2);
}

}  // namespace qor::errors
