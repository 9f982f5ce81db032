// pellar-wrapper answers pellar-diff's requests with this library's results (serve.h).
#include "pellar/diff/serve.h"
#include "pellar/flags.h"
#include "pellar/write.h"

int main(int argc, char** argv) {
  pellar::PrepareProcess();
  const pellar::CommandLine line(argc, argv, "pellar-wrapper");
  return pellar::diff::RunWrapper(line.program, line.args);
}
