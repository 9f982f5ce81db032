// pellar-diff's command line: arguments are the input split at zero bytes. Any arguments give
// either options or an exit with status 0 (the usage) or 2 (a message, then the usage); options
// always bound the run and name a wrapper, whose words split or are refused.
#include <string>
#include <variant>
#include <vector>

#include "check.h"
#include "pellar/diff/program.h"
#include "pellar/diff/wrapper_process.h"

using pellar::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string_view> args = pellar::fuzz::Arguments(data, size);
  const auto parsed = pellar::diff::ParseOptions("pellar-diff", args);
  if (const auto* exit = std::get_if<pellar::Exit>(&parsed)) {
    pellar::fuzz::CheckExit(exit->status, exit->message, "pellar-diff");
    return 0;
  }
  const auto& options = std::get<pellar::diff::Options>(parsed);
  Check(!options.wrapper.empty(), "diff cli: a wrapper is named");
  Check(options.cases.has_value() || options.time.has_value(), "diff cli: the run is bounded");
  Check(options.timeout.count() > 0, "diff cli: the reply timeout is positive");
  if (const auto words = pellar::diff::SplitWords(options.wrapper)) {
    Check(!words->empty() && !words->front().empty(), "diff cli: a command to run");
  }
  return 0;
}
