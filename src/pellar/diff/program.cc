#include "pellar/diff/program.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "pellar/cases/catalogue.h"
#include "pellar/diff/differ.h"
#include "pellar/diff/random_cases.h"
#include "pellar/diff/wrapper_process.h"
#include "pellar/fatal.h"
#include "pellar/json_reader.h"
#include "pellar/write.h"

namespace pellar::diff {

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void Usage(const std::string& line) { Fatal("pellar-diff: " + line); }

// The cases of a file written by -json: each row's "request" line, which must be a request of a
// case this library takes.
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
    const std::string row = path + ": row " + std::to_string(i);
    const Json& line = doc->items[i]["request"];
    if (line.kind != Json::Kind::kString) Usage(row + " has no \"request\" text");
    auto request = ParseRequest(line.text);
    if (!request)
      Usage(row + ": the request line is not a request: " + std::string(request.error().Text()));
    if (request->op == nullptr)
      Usage(row + ": the request line asks for the operations, not a case");
    if (const auto answer = request->op->Run(request->inputs); !answer) {
      Usage(row + ": the request is not a case of " + std::string(request->op->name) + ": " +
            std::string(answer.error().Text()));
    }
    out.push_back({request->op, std::move(request->inputs)});
  }
  return out;
}

// The cases sent so far, the rate and the disagreements: on a terminal, one line kept up to date;
// otherwise a line every `every` (none when zero), so that a long run's log shows it going.
class Progress {
 public:
  explicit Progress(std::chrono::nanoseconds every)
      : live_(isatty(2) == 1), every_(every), start_(Clock::now()), last_(start_) {}
  void Show(std::uint64_t cases, std::size_t disagreements) {
    const auto now = Clock::now();
    if (live_ ? now - last_ < std::chrono::milliseconds(250)
              : every_ == std::chrono::nanoseconds(0) || now - last_ < every_) {
      return;
    }
    last_ = now;
    const double secs = std::chrono::duration<double>(now - start_).count();
    std::fprintf(stderr, "%s%llu cases, %.0f/s, %zu disagreements%s",
                 live_ ? "\r\033[K" : "pellar-diff: ", static_cast<unsigned long long>(cases),
                 secs > 0 ? static_cast<double>(cases) / secs : 0.0, disagreements,
                 live_ ? "" : "\n");
    std::fflush(stderr);
  }
  void Clear() {
    if (live_) std::fputs("\r\033[K", stderr);
  }

 private:
  bool live_;
  std::chrono::nanoseconds every_;
  Clock::time_point start_, last_;
};

// A decimal number of 64 bits, nothing around it.
bool ParseNumber(std::string_view text, std::uint64_t& out) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

std::optional<std::chrono::nanoseconds> ParseDuration(std::string_view text) {
  if (text == "0") return std::chrono::nanoseconds(0);
  if (text.empty()) return std::nullopt;
  static constexpr std::pair<std::string_view, double> kUnits[] = {
      {"ns", 1},  {"us", 1e3}, {"\u00b5s", 1e3}, {"ms", 1e6},
      {"s", 1e9}, {"m", 60e9}, {"h", 3600e9}};
  double total = 0;
  while (!text.empty()) {
    std::size_t n = 0;
    while (n < text.size() && ((text[n] >= '0' && text[n] <= '9') || text[n] == '.')) ++n;
    double number = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + n, number);
    if (n == 0 || ec != std::errc() || end != text.data() + n) return std::nullopt;
    text.remove_prefix(n);
    std::size_t u = 0;
    while (u < text.size() && !(text[u] >= '0' && text[u] <= '9') && text[u] != '.') ++u;
    const std::string_view unit = text.substr(0, u);
    text.remove_prefix(u);
    bool known = false;
    for (const auto& [name, scale] : kUnits) {
      if (unit == name) {
        total += number * scale;
        known = true;
      }
    }
    if (!known) return std::nullopt;
  }
  if (total > 9.2e18) return std::nullopt;
  return std::chrono::nanoseconds(static_cast<std::int64_t>(total));
}

std::variant<Options, Exit> ParseOptions(std::string_view program,
                                         std::span<const std::string_view> args) {
  Options o;
  Flags flags(program, "-wrapper 'COMMAND ARGS' [flags]");
  flags.Text("wrapper", &o.wrapper,
             "the wrapper program and its arguments, split into words as a shell would");
  flags.Check([&] { return o.wrapper.empty() ? "-wrapper is required" : std::string(); });
  flags.Value("seed", "1", "seed of the random cases",
              [&](std::string_view v) { return ParseNumber(v, o.seed); });
  flags.Value("n", "", "cases to send, the catalogue's first (default 5000 without -time)",
              [&](std::string_view v) {
                std::uint64_t n = 0;
                if (v.empty()) return true;
                if (!ParseNumber(v, n)) return false;
                o.cases = n;
                return true;
              });
  flags.Value("time", "", "send cases for this long, the catalogue's first (such as 30s or 2m)",
              [&](std::string_view v) {
                if (v.empty()) return true;
                o.time = ParseDuration(v);
                return o.time.has_value();
              });
  flags.Value("ops", "", "only these operations, comma-separated", [&](std::string_view v) {
    for (std::size_t start = 0; start < v.size();) {
      const std::size_t comma = std::min(v.find(',', start), v.size());
      if (comma > start) o.ops.emplace_back(v.substr(start, comma - start));
      start = comma + 1;
    }
    return true;
  });
  flags.Value("timeout", "10s", "longest wait for one reply", [&](std::string_view v) {
    const auto timeout = ParseDuration(v);
    if (!timeout || *timeout <= std::chrono::nanoseconds(0)) return false;
    o.timeout = *timeout;
    return true;
  });
  flags.Value("errors", "text",
              "compare refusals by exact text or by sentinel only: text or sentinel",
              [&](std::string_view v) {
                o.sentinel_errors = v == "sentinel";
                return v == "text" || v == "sentinel";
              });
  flags.Text("json", &o.json, "also write the disagreements to this JSON file");
  flags.Text("replay", &o.replay, "send the cases saved in this -json file instead");
  flags.Value("progress", "1m",
              "when standard error is not a terminal, a progress line this often (0: none)",
              [&](std::string_view v) {
                const auto every = ParseDuration(v);
                if (!every) return false;
                o.progress = *every;
                return true;
              });
  flags.Check([&] {
    // A replay sends every case of its file, whatever these say.
    if (o.replay.empty()) return std::string();
    if (o.cases)
      return std::string("-n cannot be used with -replay, which sends every case of its file");
    if (o.time)
      return std::string("-time cannot be used with -replay, which sends every case of its file");
    if (!o.ops.empty())
      return std::string("-ops cannot be used with -replay, which sends every case of its file");
    return std::string();
  });
  flags.Check([&] {
    if (flags.Operands().empty()) return std::string();
    return "unexpected argument " + std::string(flags.Operands()[0]);
  });
  if (auto exit = flags.Parse(args)) return *std::move(exit);
  if (!o.cases && !o.time) o.cases = kDefaultCases;
  return o;
}

namespace {

// A run as the command line asks for it, its names resolved before the wrapper starts.
struct Plan {
  Options options;
  std::vector<std::string> wrapper;          // the -wrapper command split into words
  std::vector<const cases::Operation*> ops;  // -ops, or every operation in the registry's order
  std::vector<DiffCase> replay;              // the cases of the -replay file
};

// What a run found: per operation name the cases sent, agreed, disagreed and skipped, and the
// disagreements, each shrunk.
struct Findings {
  std::map<std::string, OpCounts> counts;
  std::vector<Disagreement> disagreements;
};

// The plan of the command line `args`, or the exit a -h or -version asks for. A bad command line
// (a flag's error, an unknown operation in -ops, a -replay file that cannot be read or holds a row
// that is not a case, a -wrapper value that cannot be split) stops the process with status 2 and
// the reason.
std::variant<Plan, Exit> ParsePlan(std::string_view program,
                                   std::span<const std::string_view> args) {
  auto parsed = ParseOptions(program, args);
  if (auto* exit = std::get_if<Exit>(&parsed)) return std::move(*exit);
  Plan plan{std::get<Options>(std::move(parsed)), {}, {}, {}};
  for (const std::string& name : plan.options.ops) {
    const cases::Operation* op = cases::FindOperation(name);
    if (op == nullptr) Usage("-ops: unknown operation " + name);
    plan.ops.push_back(op);
  }
  if (plan.ops.empty()) {
    for (const cases::Operation& op : cases::Operations()) plan.ops.push_back(&op);
  }
  if (!plan.options.replay.empty()) plan.replay = ReadReplay(plan.options.replay);
  auto words = SplitWords(plan.options.wrapper);
  if (!words) Usage("-wrapper: " + std::string(words.error().Text()));
  plan.wrapper = std::move(*words);
  return plan;
}

// Starts the wrapper and runs the plan: asks the wrapper for its operations, then sends the
// replay's cases, or the catalogue's cases and then random ones of the chosen operations, until
// -n cases were sent or -time is up (cases of operations the wrapper does not implement are
// skipped and do not count), comparing every answer and shrinking each disagreement. The
// wrapper is stopped at the end. A wrapper that does not start stops the process (status 2); one
// that fails is stopped, the reason and the last request sent go to standard error, and the
// result is nullopt.
std::optional<Findings> Send(const Plan& plan) {
  const Options& options = plan.options;
  auto started = WrapperProcess::Start(
      plan.wrapper, WrapperLimits{std::chrono::ceil<std::chrono::milliseconds>(options.timeout)});
  if (!started) Usage("could not start the wrapper: " + std::string(started.error().Text()));
  WrapperProcess& wrapper = *started;
  Differ differ(wrapper, options.sentinel_errors ? ErrorMode::kSentinel : ErrorMode::kText);
  const auto failed = [&](const qor::errors::Error& e) -> std::optional<Findings> {
    wrapper.Stop();
    std::fprintf(stderr, "pellar-diff: %.*s\nlast request: %s\n", static_cast<int>(e.Text().size()),
                 e.Text().data(), differ.LastRequest().c_str());
    return std::nullopt;
  };
  if (auto begun = differ.Begin(); !begun) return failed(begun.error());

  const auto deadline = options.time ? Clock::now() + *options.time : Clock::time_point::max();
  std::uint64_t sent = 0;  // the cases of implemented operations, which -n counts
  Progress progress(options.progress);
  std::vector<DiffCase> batch;
  std::size_t batch_sent = 0;
  const auto flush = [&]() -> qor::errors::Status {
    if (batch.empty()) return {};
    auto checked = differ.Check(batch);
    sent += batch_sent;
    batch.clear();
    batch_sent = 0;
    progress.Show(sent, differ.Disagreements().size());
    return checked;
  };
  const auto more = [&] {
    return (!options.cases || sent + batch_sent < *options.cases) && Clock::now() < deadline;
  };
  const auto add = [&](DiffCase c) -> qor::errors::Status {
    if (differ.Implements(c.op)) ++batch_sent;
    batch.push_back(std::move(c));
    return batch_sent == kMaxInFlight ? flush() : qor::errors::Status{};
  };
  qor::errors::Status status;
  if (!options.replay.empty()) {
    for (const DiffCase& c : plan.replay) {
      if (status = add(c); !status) break;
    }
  } else {
    const std::set<const cases::Operation*> chosen(plan.ops.begin(), plan.ops.end());
    for (const cases::CaseFile& file : cases::Catalogue()) {
      for (cases::Case& c : file.cases()) {
        if (!chosen.contains(c.op) || !more() || !status) continue;
        status = add({c.op, std::move(c.inputs)});
      }
    }
    // Random cases only of operations the wrapper implements: the others' would all be skipped.
    std::vector<const cases::Operation*> implemented;
    for (const cases::Operation* op : plan.ops) {
      if (differ.Implements(op)) implemented.push_back(op);
    }
    RandomCases random(options.seed, implemented);
    while (status && !random.Empty() && more()) status = add(random.Next());
  }
  if (status) status = flush();
  progress.Clear();
  if (!status) return failed(status.error());
  wrapper.Stop();
  return Findings{differ.Counts(), differ.Disagreements()};
}

// Reports what the run found: on standard output each disagreement, the counts per operation and
// the summary line last; the disagreements in the -json file when one is named. Returns the exit
// status: 0 when every answer agreed, 1 on a disagreement, and 2, said on standard error, when no
// case was sent.
int Report(const Options& options, const Findings& findings) {
  std::string report;
  std::vector<Row> rows;
  for (const Disagreement& d : findings.disagreements) {
    report += "disagreement: " + d.op + " (" + std::string(Name(d.kind)) +
              ")\n  request: " + d.request + "\n  pellar:  " + d.expected +
              "\n  wrapper: " + d.got + "\n";
    rows.push_back(Row{{"op", d.op},
                       {"kind", std::string(Name(d.kind))},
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
  for (const auto& [name, c] : findings.counts) {
    report += "  " + name + ": " + counts(c) + "\n";
    sum.sent += c.sent;
    sum.agreed += c.agreed;
    sum.disagreed += c.disagreed;
    sum.skipped += c.skipped;
    if (c.skipped > 0) skipped += (skipped.empty() ? ": " : ", ") + name;
  }
  const std::string source = options.replay.empty() ? "seed " + std::to_string(options.seed)
                                                    : "replay of " + options.replay;
  PrintOut(report + "pellar-diff: " + counts(sum) + skipped + " (" + source + ")\n");
  if (!options.json.empty()) ReplaceFile(options.json, EncodeRows(rows));
  if (sum.sent == 0) {
    std::fputs("pellar-diff: no case was sent, so nothing was checked\n", stderr);
    return 2;
  }
  return sum.disagreed == 0 ? 0 : 1;
}

}  // namespace

int Run(std::string_view program, std::span<const std::string_view> args) {
  auto parsed = ParsePlan(program, args);
  if (const auto* exit = std::get_if<Exit>(&parsed)) return Leave(*exit);
  const Plan& plan = std::get<Plan>(parsed);
  const std::optional<Findings> findings = Send(plan);
  if (!findings) return 2;
  return Report(plan.options, *findings);
}

}  // namespace pellar::diff
