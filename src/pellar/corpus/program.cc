#include "pellar/corpus/program.h"

#include "pellar/core/cert/fixtures.h"
#include "pellar/fatal.h"
#include "pellar/write.h"

namespace pellar {

std::variant<Options, Exit> ParseOptions(std::string_view program,
                                         std::span<const std::string_view> args) {
  Options options;
  Flags flags(program);
  flags.Text("out", &options.out, "directory the corpus is written to");
  SuiteFlag(flags, &options.suite, "the files to write: core or extended");
  if (auto exit = flags.Parse(args)) return *std::move(exit);
  return options;
}

int Run(std::string_view program, std::span<const std::string_view> args) {
  // Validates the built-in bridge profiles and hashes the built-in chain security profiles; a
  // failing record stops the process here, before the command line is read or a file written.
  (void)Builtins();
  const auto parsed = ParseOptions(program, args);
  if (const auto* exit = std::get_if<Exit>(&parsed)) return Leave(*exit);
  const Options& options = std::get<Options>(parsed);
  const FixtureRun fixtures;  // each key, hash and signature of the run is made once
  (void)GenerateSuite(options.suite, [&](std::string_view file, const std::vector<Row>& rows) {
    write(options.out, file, rows);  // a failed write stops the process
    return qor::errors::Status{};
  });
  return 0;
}

}  // namespace pellar
