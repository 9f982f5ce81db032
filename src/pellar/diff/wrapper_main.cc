// pellar-wrapper: this library behind pellar-diff's protocol, the reference a port's wrapper is
// compared with. It reads requests on standard input and answers on standard output until its
// input ends. With -api c it answers every operation through the C interface (qor.h) alone, so
// that pellar-diff proves the C interface answers as the C++ library does. -h prints the usage.
#include <cstdio>
#include <string_view>
#include <vector>

#include "pellar/cases/c_ops.h"
#include "pellar/cases/ops.h"
#include "pellar/diff/serve.h"
#include "pellar/write.h"

int main(int argc, char** argv) {
  pellar::prepareProcess();
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  const bool through_c = args.size() == 2 && args[0] == "-api" && args[1] == "c";
  const bool cpp = args.empty() || (args.size() == 2 && args[0] == "-api" && args[1] == "cpp");
  if (!through_c && !cpp) {
    std::fprintf(stderr,
                 "Usage of %s:\n  %s [-api cpp|c] < requests > replies\n"
                 "Answers pellar-diff's requests with this library's results; see docs/diff.md.\n"
                 "  -api  the interface that answers: cpp, the C++ library (the default), or c,\n"
                 "        the C interface qor.h\n",
                 argv[0], argv[0]);
    const bool help = args.size() == 1 && (args[0] == "-h" || args[0] == "-help");
    return help ? 0 : 2;
  }
  std::vector<std::string_view> ops;
  for (const pellar::cases::Operation& op : pellar::cases::operations()) ops.push_back(op.name);
  return pellar::diff::Serve(0, 1, ops,
                             through_c ? pellar::cases::RunThroughC : pellar::cases::Run);
}
