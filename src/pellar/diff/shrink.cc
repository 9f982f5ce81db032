#include "pellar/diff/shrink.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "pellar/json_reader.h"
#include "pellar/layouts.h"
#include "qor/consensus/engine/chain/cert_codec.h"
#include "qor/hex/hex.h"

namespace pellar::diff {

namespace {

using cases::Kind;

constexpr std::size_t kMaxItemsTried = 16;  // list items and votes dropped one at a time

const std::string* TextOf(const Row& row, const std::string& key) {
  const auto it = row.find(key);
  return it == row.end() ? nullptr : std::get_if<std::string>(&it->second);
}

bool AllZeroHex(const std::string& hex) {
  return std::all_of(hex.begin(), hex.end(), [](char c) { return c == '0'; });
}

// Certificate encodings one vote shorter (the threshold lowered to the votes left when above
// them), and the encoding with its position zeroed.
std::vector<std::string> WireCandidates(const std::string& hex) {
  std::vector<std::string> out;
  const auto bytes = qor::hex::Decode(hex);
  if (!bytes) return out;
  const auto qc = qor::chain::UnmarshalBinary(*bytes);
  if (!qc) return out;
  for (std::size_t i = 0; i < qc->Votes.size() && i < kMaxItemsTried; ++i) {
    qor::chain::QuorumCert fewer = *qc;
    fewer.Votes.erase(fewer.Votes.begin() + static_cast<std::ptrdiff_t>(i));
    // A threshold the remaining votes could reach, unless none remain.
    if (!fewer.Votes.empty()) {
      fewer.Threshold =
          std::min<std::uint32_t>(fewer.Threshold, static_cast<std::uint32_t>(fewer.Votes.size()));
    }
    if (auto wire = qor::chain::MarshalBinary(&fewer)) out.push_back(qor::hex::Encode(*wire));
  }
  qor::chain::QuorumCert zero = *qc;
  zero.Position = {};
  if (auto wire = qor::chain::MarshalBinary(&zero)) {
    std::string z = qor::hex::Encode(*wire);
    if (z != hex) out.push_back(std::move(z));
  }
  return out;
}

// The vote records of "votes" without record `drop`, and the count one less.
void VoteRecordCandidates(const Row& inputs, std::vector<Row>& out) {
  const std::string* votes = TextOf(inputs, "votes");
  if (votes == nullptr || !inputs.contains("vote_count")) return;
  const auto bytes = qor::hex::Decode(*votes);
  if (!bytes) return;
  std::vector<std::pair<std::size_t, std::size_t>> records;  // offset, size
  for (std::size_t at = 0; at + qor::chain::qcVoteFixed <= bytes->size();) {
    const std::uint8_t* length = bytes->data() + at + layouts::kRecordLength;
    const std::size_t len = (std::size_t{length[0]} << 24) | (std::size_t{length[1]} << 16) |
                            (std::size_t{length[2]} << 8) | length[3];
    const std::size_t size = qor::chain::qcVoteFixed + len;
    if (size > bytes->size() - at) return;
    records.emplace_back(at, size);
    at += size;
  }
  for (std::size_t i = 0; i < records.size() && i < kMaxItemsTried; ++i) {
    Row r = inputs;
    std::string fewer = *votes;
    fewer.erase(records[i].first * 2, records[i].second * 2);
    r["votes"] = std::move(fewer);
    r["vote_count"] = std::uint64_t{records.size() - 1};
    out.push_back(std::move(r));
  }
}

// The values below `x` to try in its place, least first: zero, the values that halve the
// distance to zero again and again (x - x/2, x - x/4, ..., x - 1), and x less each power of two
// below it, which steps down onto a boundary where a fault begins (2^32, 2^53) from either side.
// Taking the least that still fails, round after round, ends on a failing value none of whose
// candidates fails: for a fault from some value on, that value itself.
std::vector<std::uint64_t> SmallerMagnitudes(std::uint64_t x) {  // x > 0
  std::vector<std::uint64_t> out{0};
  for (std::uint64_t half = x >> 1; half > 0; half >>= 1) out.push_back(x - half);
  for (std::uint64_t power = 1; power != 0 && power <= x; power <<= 1) out.push_back(x - power);
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

}  // namespace

std::vector<Row> Shrink(const cases::Operation& op, const Row& inputs) {
  std::vector<Row> out;
  const auto with = [&](const cases::Key& key, Value v) {
    Row r = inputs;
    r[std::string(key.name)] = std::move(v);
    if (r != inputs && std::find(out.begin(), out.end(), r) == out.end())
      out.push_back(std::move(r));
  };

  // Fewer votes, fewer list items.
  VoteRecordCandidates(inputs, out);
  for (const cases::Key& key : op.inputs) {
    const std::string* text = TextOf(inputs, std::string(key.name));
    if (text == nullptr) continue;
    if (key.kind == Kind::kHex && key.bytes == 0) {
      for (std::string& wire : WireCandidates(*text)) with(key, std::move(wire));
    }
    if (key.kind != Kind::kHexList || text->empty()) continue;
    const std::size_t width = key.bytes * 2, items = text->size() / width;
    for (std::size_t i = 0; i < items && i < kMaxItemsTried; ++i) {
      Row r = inputs;
      // Every list of the same length loses its item i too.
      for (const cases::Key& other : op.inputs) {
        const std::string* t = TextOf(inputs, std::string(other.name));
        if (other.kind != Kind::kHexList || t == nullptr ||
            t->size() / (other.bytes * 2) != items) {
          continue;
        }
        std::string fewer = *t;
        fewer.erase(i * other.bytes * 2, other.bytes * 2);
        r[std::string(other.name)] = std::move(fewer);
      }
      out.push_back(std::move(r));
    }
  }

  // Shorter byte strings and texts.
  for (const cases::Key& key : op.inputs) {
    const std::string* text = TextOf(inputs, std::string(key.name));
    if (text == nullptr || text->empty()) continue;
    if (key.kind == Kind::kHex && key.bytes == 0) {
      with(key, text->substr(0, text->size() / 4 * 2));
      with(key, text->substr(0, text->size() - 2));
      with(key, text->substr(2));
    } else if (key.kind == Kind::kText) {  // cut between characters, so that it stays UTF-8
      with(key, std::string(Utf8Prefix(*text, text->size() / 2)));
      with(key, std::string(Utf8Prefix(*text, text->size() - 1)));
      with(key, text->substr(std::max<std::size_t>(1, Utf8Length(*text))));
    }
  }

  // Fields set to zero.
  for (const cases::Key& key : op.inputs) {
    const auto it = inputs.find(std::string(key.name));
    if (it == inputs.end()) continue;
    const Value& v = it->second;
    if (const auto* s = std::get_if<std::string>(&v);
        s && key.kind == Kind::kHex && !AllZeroHex(*s)) {
      with(key, std::string(s->size(), '0'));
    } else if (const auto* u = std::get_if<std::uint64_t>(&v); u && *u != 0) {
      for (const std::uint64_t smaller : SmallerMagnitudes(*u)) with(key, smaller);
    } else if (const auto* i = std::get_if<std::int64_t>(&v); i && *i != 0) {
      // The magnitude in unsigned arithmetic, so that the least value has one too.
      const std::uint64_t magnitude =
          *i > 0 ? static_cast<std::uint64_t>(*i) : 0 - static_cast<std::uint64_t>(*i);
      for (const std::uint64_t smaller : SmallerMagnitudes(magnitude)) {
        const auto m = static_cast<std::int64_t>(smaller);  // below 2^63
        with(key, *i > 0 ? m : -m);
      }
    } else if (const auto* b = std::get_if<bool>(&v); b && *b) {
      with(key, false);
    }
  }
  return out;
}

}  // namespace pellar::diff
