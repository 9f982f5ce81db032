// pellar-diff compares another implementation's answers with this library's (program.h).
#include "pellar/diff/program.h"
#include "pellar/write.h"

int main(int argc, char** argv) {
  // SIGPIPE ignored: a wrapper that closes its input is an error, not a death.
  pellar::PrepareProcess();
  const pellar::CommandLine line(argc, argv, "pellar-diff");
  return pellar::diff::Run(line.program, line.args);
}
