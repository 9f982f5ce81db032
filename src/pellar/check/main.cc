// pellar-check compares a candidate corpus with the canonical one (program.h).
#include "pellar/check/program.h"
#include "pellar/write.h"

int main(int argc, char** argv) {
  pellar::PrepareProcess();
  const pellar::CommandLine line(argc, argv, "pellar-check");
  return pellar::check::Run(line.program, line.args);
}
