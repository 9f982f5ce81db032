// pellar-check compares a corpus directory written by another generator, or by another
// implementation of the engine, with the canonical corpus, which it builds in memory. One line per
// finding and a summary line on standard output (or, with -json, one JSON document); status 0
// when the corpus agrees, 1 when it differs, 2 for a bad command line, a directory or file that
// cannot be read, or a standard output that cannot be written.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "pellar/cert/fixtures.h"
#include "pellar/check/check.h"
#include "pellar/cli.h"
#include "pellar/fatal.h"
#include "pellar/write.h"

int main(int argc, char** argv) {
  pellar::prepareProcess();
  const std::string_view program = argc > 0 ? argv[0] : "pellar-check";
  const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const auto parsed = pellar::parseCheckCommandLine(program, args);
  if (const auto* exit = std::get_if<pellar::Exit>(&parsed)) {
    if (exit->status != 0) pellar::Fatal(exit->message);
    std::fprintf(stderr, "%s\n", exit->message.c_str());
    return 0;
  }
  const pellar::CheckOptions& options = std::get<pellar::CheckOptions>(parsed);
  const pellar::FixtureRun run;  // each key, hash and signature of the run is made once
  const auto findings = pellar::check::CheckDirectory(options.dir, options.suite);
  if (!findings) pellar::Fatal("pellar-check: " + std::string(findings.error().Text()));
  std::string report;
  if (options.json) {
    report = pellar::check::EncodeFindings(*findings);
  } else {
    for (const auto& f : *findings) report += pellar::check::Line(f) + "\n";
    report += pellar::check::Summary(*findings, options.suite) + "\n";
  }
  pellar::printOut(report);  // a report that cannot be written is status 2, not 0 or 1
  return findings->empty() ? 0 : 1;
}
