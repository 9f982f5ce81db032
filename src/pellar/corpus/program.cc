// pellar writes the conformance corpus of the consensus engine's certificate core into the
// directory given by -out (default "vectors"), which must exist: the six core files, or with
// -suite extended the extended suite and its manifest.
#include <cstdio>
#include <string_view>
#include <vector>

#include "pellar/cert/fixtures.h"
#include "pellar/cli.h"
#include "pellar/corpora.h"
#include "pellar/fatal.h"
#include "pellar/write.h"

int main(int argc, char** argv) {
  pellar::prepareProcess();
  // Validates the built-in bridge profiles and hashes the built-in chain security profiles; a
  // failing record stops the process here, before the command line is read or a file written.
  (void)pellar::Builtins();
  const std::string_view program = argc > 0 ? argv[0] : "pellar";
  const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const auto parsed = pellar::parseCommandLine(program, args);
  if (const auto* exit = std::get_if<pellar::Exit>(&parsed)) {
    if (exit->status != 0) pellar::Fatal(exit->message);
    std::fprintf(stderr, "%s\n", exit->message.c_str());
    return 0;
  }
  const pellar::Options& options = std::get<pellar::Options>(parsed);
  const pellar::FixtureRun run;  // each key, hash and signature of the run is made once
  std::vector<pellar::Row> manifest;
  for (const pellar::Corpus& corpus : pellar::suiteFiles(options.suite)) {
    const std::vector<pellar::Row> rows = corpus.generate();
    if (options.suite == pellar::Suite::kExtended) {
      manifest.push_back(pellar::manifestRow(corpus.file, rows));
    }
    pellar::write(options.out, corpus.file, rows);
  }
  if (options.suite == pellar::Suite::kExtended) {
    pellar::write(options.out, pellar::kManifestFile, manifest);
  }
  return 0;
}
