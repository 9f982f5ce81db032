// pellar writes the conformance corpus (program.h).
#include "pellar/corpus/program.h"
#include "pellar/write.h"

int main(int argc, char** argv) {
  pellar::PrepareProcess();
  const pellar::CommandLine line(argc, argv, "pellar");
  return pellar::Run(line.program, line.args);
}
