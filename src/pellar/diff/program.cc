// pellar-diff runs a wrapper over another implementation of the engine, sends it case after case
// (the catalogue, then seeded random cases, or the cases of a -replay file), compares every
// answer with this library's, and shows the smallest case of each disagreement. Status 0 when
// everything agrees, 1 on a disagreement, 2 for a bad command line or a wrapper that failed.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "pellar/cases/catalogue.h"
#include "pellar/cli.h"
#include "pellar/diff/differ.h"
#include "pellar/diff/random_cases.h"
#include "pellar/diff/wrapper_process.h"
#include "pellar/fatal.h"
#include "pellar/json_reader.h"
#include "pellar/write.h"

namespace {

using namespace pellar;
using namespace pellar::diff;
using Clock = std::chrono::steady_clock;

[[noreturn]] void Usage(const std::string& line) { pellar::Fatal("pellar-diff: " + line); }

// The cases of a file written by -json: each row's "request" line.
std::vector<DiffCase> ReadReplay(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) Usage("open " + path + ": cannot be read");
  std::string text;
  char buf[65536];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
  std::fclose(f);
  const auto doc = ReadJson(text);
  if (!doc || doc->kind != Json::Kind::kArray) Usage(path + ": not a JSON array of disagreements");
  std::vector<DiffCase> out;
  for (std::size_t i = 0; i < doc->items.size(); ++i) {
    const Json& line = doc->items[i]["request"];
    auto request = line.kind == Json::Kind::kString
                       ? ParseRequest(line.text)
                       : std::unexpected(qor::errors::Error(ErrProtocol));
    if (!request || request->op == kOperationsOp) {
      Usage(path + ": row " + std::to_string(i) + " has no request line of a case: " +
            std::string(request ? "operations" : request.error().Text()));
    }
    out.push_back({cases::findOperation(request->op), std::move(request->inputs)});
  }
  return out;
}

class Progress {
 public:
  Progress() : live_(isatty(2) == 1), start_(Clock::now()), last_(start_) {}
  void Show(std::uint64_t cases, std::size_t disagreements, bool force = false) {
    if (!live_) return;
    const auto now = Clock::now();
    if (!force && now - last_ < std::chrono::milliseconds(250)) return;
    last_ = now;
    const double secs = std::chrono::duration<double>(now - start_).count();
    std::fprintf(stderr, "\r\033[K%llu cases, %.0f/s, %zu disagreements",
                 static_cast<unsigned long long>(cases),
                 secs > 0 ? static_cast<double>(cases) / secs : 0.0, disagreements);
    std::fflush(stderr);
  }
  void Clear() {
    if (live_) std::fputs("\r\033[K", stderr);
  }

 private:
  bool live_;
  Clock::time_point start_, last_;
};

}  // namespace

int main(int argc, char** argv) {
  prepareProcess();  // SIGPIPE ignored: a wrapper that closes its input is an error, not a death
  const std::string_view program = argc > 0 ? argv[0] : "pellar-diff";
  const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const auto parsed = parseDiffCommandLine(program, args);
  if (const auto* exit = std::get_if<Exit>(&parsed)) {
    if (exit->status != 0) pellar::Fatal(exit->message);
    std::fprintf(stderr, "%s\n", exit->message.c_str());
    return 0;
  }
  const DiffOptions& options = std::get<DiffOptions>(parsed);

  std::vector<const cases::Operation*> ops;
  for (const std::string& name : options.ops) {
    const cases::Operation* op = cases::findOperation(name);
    if (op == nullptr) Usage("-ops: unknown operation " + name);
    ops.push_back(op);
  }
  if (ops.empty()) {
    for (const cases::Operation& op : cases::operations()) ops.push_back(&op);
  }
  const std::set<const cases::Operation*> chosen(ops.begin(), ops.end());
  std::vector<DiffCase> replay;
  if (!options.replay.empty()) replay = ReadReplay(options.replay);
  auto words = SplitWords(options.wrapper);
  if (!words) Usage("-wrapper: " + std::string(words.error().Text()));

  auto started = WrapperProcess::Start(
      *words, WrapperLimits{std::chrono::ceil<std::chrono::milliseconds>(options.timeout)});
  if (!started) Usage("could not start the wrapper: " + std::string(started.error().Text()));
  WrapperProcess& wrapper = *started;
  Differ differ(wrapper, options.sentinel_errors ? ErrorMode::kSentinel : ErrorMode::kText);
  const auto failed = [&](const qor::errors::Error& e) {
    wrapper.Stop();
    std::fprintf(stderr, "pellar-diff: %.*s\nlast request: %s\n", static_cast<int>(e.Text().size()),
                 e.Text().data(), differ.last_request().c_str());
    return 2;
  };
  if (auto begun = differ.Begin(); !begun) return failed(begun.error());

  // The cases: a replay file's, or the catalogue's and then random ones.
  const auto deadline = options.time ? Clock::now() + *options.time : Clock::time_point::max();
  // -n counts the cases sent: those of operations the wrapper does not implement are skipped.
  std::uint64_t sent = 0;
  Progress progress;
  std::vector<DiffCase> batch;
  std::size_t batch_sent = 0;
  const auto flush = [&]() -> qor::errors::Status {
    if (batch.empty()) return {};
    auto checked = differ.Check(batch);
    sent += batch_sent;
    batch.clear();
    batch_sent = 0;
    progress.Show(sent, differ.disagreements().size());
    return checked;
  };
  const auto more = [&] {
    return (!options.cases || sent + batch_sent < *options.cases) && Clock::now() < deadline;
  };
  const auto add = [&](DiffCase c) -> qor::errors::Status {
    if (differ.implements(c.op->name)) ++batch_sent;
    batch.push_back(std::move(c));
    return batch_sent == kMaxInFlight ? flush() : qor::errors::Status{};
  };
  qor::errors::Status status;
  if (!options.replay.empty()) {
    for (DiffCase& c : replay) {
      if (status = add(std::move(c)); !status) break;
    }
  } else {
    for (const cases::CaseFile& file : cases::catalogue()) {
      for (cases::Case& c : file.cases()) {
        const cases::Operation* op = cases::findOperation(c.op);
        if (!chosen.contains(op) || !more() || !status) continue;
        status = add({op, std::move(c.inputs)});
      }
    }
    // Random cases only of operations the wrapper implements: the others' would all be skipped.
    std::vector<const cases::Operation*> implemented;
    for (const cases::Operation* op : ops) {
      if (differ.implements(op->name)) implemented.push_back(op);
    }
    RandomCases random(options.seed, implemented);
    while (status && !random.empty() && more()) status = add(random.Next());
  }
  if (status) status = flush();
  progress.Clear();
  if (!status) return failed(status.error());
  wrapper.Stop();

  // The report: each disagreement, the counts per operation, the summary line last.
  std::string report;
  std::vector<Row> rows;
  for (const Disagreement& d : differ.disagreements()) {
    report += "disagreement: " + d.op + " (" + d.kind + ")\n  request: " + d.request +
              "\n  pellar:  " + d.expected + "\n  wrapper: " + d.got + "\n";
    rows.push_back(Row{{"op", d.op},
                       {"kind", d.kind},
                       {"request", d.request},
                       {"expected", d.expected},
                       {"got", d.got}});
  }
  const auto counts = [](const OpCounts& c) {
    return "sent " + std::to_string(c.sent) + ", agreed " + std::to_string(c.agreed) +
           ", disagreed " + std::to_string(c.disagreed) + ", skipped " + std::to_string(c.skipped);
  };
  OpCounts sum;
  std::string skipped;
  for (const auto& [name, c] : differ.counts()) {
    report += "  " + name + ": " + counts(c) + "\n";
    sum.sent += c.sent;
    sum.agreed += c.agreed;
    sum.disagreed += c.disagreed;
    sum.skipped += c.skipped;
    if (c.skipped > 0) skipped += (skipped.empty() ? ": " : ", ") + name;
  }
  const std::string source = options.replay.empty() ? "seed " + std::to_string(options.seed)
                                                    : "replay of " + options.replay;
  printOut(report + "pellar-diff: " + counts(sum) + skipped + " (" + source + ")\n");
  if (!options.json.empty()) replaceFile(options.json, EncodeRows(rows));
  return sum.disagreed == 0 ? 0 : 1;
}
