#include "pellar/diff/differ.h"

#include <algorithm>
#include <utility>

#include "pellar/diff/shrink.h"

namespace pellar::diff {

namespace {

using qor::errors::Error;
using qor::errors::Errorf;

// Rounds of one minimisation, at most (each sends the candidates one step smaller than the
// smallest case so far, until one disagrees the same way): a bound on the work one disagreement
// can cause.
constexpr int kMaxShrinkRounds = 200;

Error ReplyFault(const Error& e) {
  if (e.Is(ErrWrongId)) return Errorf("wrapper answered out of order: %w", e);
  return Errorf("wrapper wrote a malformed reply: %w", e);
}

}  // namespace

std::string_view Name(Disagreement::Kind kind) {
  // In the order of Disagreement::Kind.
  static constexpr std::string_view kNames[] = {"result", "refused", "accepted", "sentinel",
                                                "error text"};
  static_assert(std::size(kNames) == static_cast<std::size_t>(Disagreement::Kind::kErrorText) + 1);
  return kNames[static_cast<std::size_t>(kind)];
}

std::optional<Disagreement::Kind> Compare(const Reply& expected, const Reply& got, ErrorMode mode) {
  using Kind = Disagreement::Kind;
  if (expected.Refused() != got.Refused()) return got.Refused() ? Kind::kRefused : Kind::kAccepted;
  if (!expected.Refused()) {
    if (expected.out == got.out) return std::nullopt;
    return Kind::kResult;
  }
  if (expected.sentinel != got.sentinel) return Kind::kSentinel;
  if (mode == ErrorMode::kText && expected.error != got.error) return Kind::kErrorText;
  return std::nullopt;
}

qor::errors::Status Differ::Begin() {
  last_request_ = OperationsRequestLine();
  const std::string request[] = {last_request_};
  auto replies = wrapper_.Exchange(request);
  if (!replies) return std::unexpected(replies.error());
  auto ops = ParseOperationsReply(replies->front());
  if (!ops) return std::unexpected(ReplyFault(ops.error()));
  // A misspelt name would leave its operation untested while the run passes.
  for (const std::string& name : *ops) {
    const cases::Operation* op = cases::FindOperation(name);
    if (op == nullptr) {
      return std::unexpected(
          Errorf("wrapper lists an operation pellar-diff does not know: %q", name));
    }
    implemented_.insert(op);
  }
  return {};
}

qor::errors::Result<std::vector<Differ::Outcome>> Differ::RoundTrip(std::span<const Sent> sent) {
  // Each case goes out as soon as this library has answered it, so the wrapper works on one case
  // while this process works on the next.
  std::vector<Outcome> outcomes(sent.size());
  std::vector<std::size_t> asked;  // indexes into `sent` of the requests written
  for (std::size_t i = 0; i < sent.size(); ++i) {
    auto answer = sent[i].c->op->Run(sent[i].c->inputs);
    if (!answer) {
      outcomes[i].malformed = true;
      continue;
    }
    outcomes[i].expected_line = ReplyLine(sent[i].id, *sent[i].c->op, *answer);
    outcomes[i].expected = *ParseReply(outcomes[i].expected_line, sent[i].id);
    wrapper_.Send(std::span(&sent[i].line, 1));
    asked.push_back(i);
  }
  if (asked.empty()) return outcomes;
  auto replies = wrapper_.Receive(asked.size());
  // The replies that arrived are judged first: a bad one is the earlier fault.
  std::vector<std::string> lines = replies ? std::move(*replies) : wrapper_.Partial();
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const Sent& s = sent[asked[k]];
    auto got = ParseReply(lines[k], s.id);
    if (!got) {
      last_request_ = s.line;
      wrapper_.Stop();
      return std::unexpected(ReplyFault(got.error()));
    }
    outcomes[asked[k]].got = std::move(*got);
    outcomes[asked[k]].got_line = std::move(lines[k]);
  }
  if (!replies) {
    last_request_ = sent[asked[lines.size()]].line;
    return std::unexpected(replies.error());
  }
  last_request_ = sent[asked.back()].line;
  return outcomes;
}

qor::errors::Status Differ::Check(std::span<const DiffCase> batch) {
  std::vector<Sent> sent;
  for (const DiffCase& c : batch) {
    if (!implemented_.contains(c.op)) {
      ++counts_[std::string(c.op->name)].skipped;
      continue;
    }
    const std::uint64_t id = next_id_++;
    sent.push_back({&c, id, RequestLine(id, *c.op, c.inputs)});
  }
  if (sent.empty()) return {};
  auto outcomes = RoundTrip(sent);
  if (!outcomes) return std::unexpected(outcomes.error());
  for (std::size_t i = 0; i < sent.size(); ++i) {
    Outcome& o = (*outcomes)[i];
    if (o.malformed) continue;
    OpCounts& counts = counts_[std::string(sent[i].c->op->name)];
    ++counts.sent;
    const auto kind = Compare(o.expected, o.got, mode_);
    if (!kind) {
      ++counts.agreed;
      continue;
    }
    ++counts.disagreed;
    if (!reported_.emplace(std::string(sent[i].c->op->name), *kind).second) continue;
    auto shrunk = Minimise(*sent[i].c, *kind, sent[i].line, std::move(o.expected_line),
                           std::move(o.got_line));
    if (!shrunk) return shrunk;
  }
  return {};
}

qor::errors::Status Differ::Minimise(const DiffCase& c, Disagreement::Kind kind,
                                     std::string request, std::string expected, std::string got) {
  DiffCase smallest = c;
  for (int round = 0; round < kMaxShrinkRounds; ++round) {
    std::vector<DiffCase> candidates;
    for (Row& r : Shrink(*c.op, smallest.inputs)) candidates.push_back({c.op, std::move(r)});
    // The candidates go out kMaxInFlight at a time, most shrinking first; the first that still
    // disagrees the same way is the next smallest case.
    bool found = false;
    for (std::size_t from = 0; from < candidates.size() && !found; from += kMaxInFlight) {
      std::vector<Sent> sent;
      for (std::size_t i = from; i < std::min(candidates.size(), from + kMaxInFlight); ++i) {
        const std::uint64_t id = next_id_++;
        sent.push_back({&candidates[i], id, RequestLine(id, *c.op, candidates[i].inputs)});
      }
      auto outcomes = RoundTrip(sent);
      if (!outcomes) return std::unexpected(outcomes.error());
      for (std::size_t i = 0; i < sent.size() && !found; ++i) {
        Outcome& o = (*outcomes)[i];
        if (o.malformed || Compare(o.expected, o.got, mode_) != kind) continue;
        found = true;
        smallest = std::move(candidates[from + i]);
        request = sent[i].line;
        expected = std::move(o.expected_line);
        got = std::move(o.got_line);
      }
    }
    if (!found) break;
  }
  disagreements_.push_back(
      {std::string(c.op->name), kind, std::move(request), std::move(expected), std::move(got)});
  return {};
}

}  // namespace pellar::diff
