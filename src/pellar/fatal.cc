#include "pellar/fatal.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace pellar {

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

const qor::config::BuiltinRecords& Builtins() {
  const auto records = qor::config::Builtins();
  if (!records) Fatal(records.error().Text());
  return **records;
}

}  // namespace pellar
