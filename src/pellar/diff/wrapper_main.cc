// pellar-wrapper: this library behind pellar-diff's protocol, the reference a port's wrapper is
// compared with. It reads requests on standard input and answers on standard output until its
// input ends. Any argument, -h included, prints the usage.
#include <cstdio>
#include <string_view>
#include <vector>

#include "pellar/cases/ops.h"
#include "pellar/diff/serve.h"
#include "pellar/write.h"

int main(int argc, char** argv) {
  pellar::prepareProcess();
  if (argc > 1) {
    std::fprintf(stderr,
                 "Usage of %s:\n  %s < requests > replies\n"
                 "Answers pellar-diff's requests with this library's results; see docs/diff.md.\n",
                 argv[0], argv[0]);
    return std::string_view(argv[1]) == "-h" || std::string_view(argv[1]) == "-help" ? 0 : 2;
  }
  std::vector<std::string_view> ops;
  for (const pellar::cases::Operation& op : pellar::cases::operations()) ops.push_back(op.name);
  return pellar::diff::Serve(0, 1, ops, pellar::cases::Run);
}
