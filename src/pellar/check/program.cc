/*
 * Turns the command line into options, compares the directory with the canonical corpus and
 * reports the findings. Run goes through ParseOptions, CheckDirectory and one of two report forms,
 * and builds the whole report before printing any of it.
 */
#include "pellar/check/program.h"

#include "pellar/check/check.h"
#include "pellar/core/cert/fixtures.h"
#include "pellar/fatal.h"
#include "pellar/write.h"

namespace pellar::check {

std::variant<Options, Exit> ParseOptions(std::string_view program,
                                         std::span<const std::string_view> args) {
  Options options;
  Flags flags(program, "[-json] [-suite core|extended] DIR");
  flags.Bool("json", &options.json, "print the findings as one JSON document");
  // The operands are checked before the suite's name.
  flags.Check([&] {
    const std::size_t n = flags.Operands().size();
    if (n == 1) return std::string();
    return "expected one directory, got " + std::to_string(n) + " arguments";
  });
  SuiteFlag(flags, &options.suite, "the files the directory holds: core or extended");
  if (auto exit = flags.Parse(args)) return *std::move(exit);
  // In range, because the check above refuses any count of operands but one.
  options.dir = flags.Operands()[0];
  return options;
}

int Run(std::string_view program, std::span<const std::string_view> args) {
  const auto parsed = ParseOptions(program, args);
  if (const auto* exit = std::get_if<Exit>(&parsed)) return Leave(*exit);
  const Options& options = std::get<Options>(parsed);
  // Named so that it outlives the CheckDirectory call; an unnamed temporary would be destroyed at
  // the end of this statement.
  const FixtureRun fixtures;  // each key, hash and signature of the run is made once
  const auto findings = CheckDirectory(options.dir, options.suite);
  // The dereferences of findings below rely on Fatal not returning.
  if (!findings) Fatal("pellar-check: " + std::string(findings.error().Text()));
  std::string report;
  if (options.json) {
    report = EncodeFindings(*findings);
  } else {
    for (const Finding& f : *findings) report += Line(f) + "\n";
    report += Summary(*findings, options.suite) + "\n";
  }
  PrintOut(report);  // a report that cannot be written is status 2, not 0 or 1
  return findings->empty() ? 0 : 1;
}

}  // namespace pellar::check
