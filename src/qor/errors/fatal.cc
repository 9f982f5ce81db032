#include "qor/errors/fatal.h"

#include <cstdio>
#include <cstdlib>

namespace qor::errors {

void Fatal(std::string_view message) {
  std::fflush(stdout);
  std::fwrite(message.data(), 1, message.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
  std::_Exit(2);
}

}  // namespace qor::errors
