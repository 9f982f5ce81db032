// pellar-wrapper with one fault planted, named by its argument: the ports' mistakes that
// pellar-diff must find. A test-only program, never installed; the shipped pellar-wrapper has
// none of this code.
//   stake_floor_rounds_up     TwoThirdsStakeFloor rounds up instead of down
//   half_floor_through_double HalfStakeFloor computed in doubles, wrong first at 2^53 + 3
//   round_little_endian       the vote message writes Round little-endian
//   accept_byte_always_one    the vote message's last byte is 0x01 for reject votes too
//   no_subgroup_check         signature and public-key decoding skip the subgroup check
//   unsorted_voters_accepted  certificate verification skips the voter order check
//   wrong_error_text          the bad-checksum refusal reads "invalid checksum"
//   cb58_checksum_short       cb58 encoding takes the checksum of the payload less its last byte
#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "pellar/cases/ops.h"
#include "pellar/diff/serve.h"
#include "pellar/layouts.h"
#include "pellar/write.h"
#include "qor/consensus/engine/chain/cert_codec.h"
#include "qor/crypto/cb58/base58.h"
#include "qor/crypto/hash/hash.h"
#include "qor/hex/hex.h"

namespace {

using pellar::Row;
using qor::errors::Result;

std::string Text(const Row& row, const std::string& key) {
  return std::get<std::string>(row.at(key));
}

bool RefusedWith(const Row& answer, std::string_view sentinel) {
  const auto it = answer.find("sentinel");
  return it != answer.end() && std::get<std::string>(it->second) == sentinel;
}

Result<Row> Planted(std::string_view fault, const pellar::cases::Operation& operation,
                    const Row& in) {
  const std::string_view op = operation.name;
  auto answer = operation.Run(in);
  if (!answer) return answer;
  Row& out = *answer;
  if (fault == "stake_floor_rounds_up" && op == "two_thirds_stake_floor") {
    const auto total = std::get<std::uint64_t>(in.at("total"));
    if (total % 3 != 0)
      out["two_thirds_floor"] = std::get<std::uint64_t>(out["two_thirds_floor"]) + 1;
  } else if (fault == "half_floor_through_double" && op == "half_stake_floor") {
    const auto total = std::get<std::uint64_t>(in.at("total"));
    out["half_floor"] = static_cast<std::uint64_t>(static_cast<double>(total) / 2);
  } else if (fault == "round_little_endian" && op == "vote_message") {
    std::string m = Text(out, "message");
    constexpr std::size_t round = 2 * pellar::layouts::kMessageRound;  // 4 bytes, 8 hex digits
    for (std::size_t i = 0; i < 2; ++i) {  // bytes 0 and 3, 1 and 2 of Round change places
      std::swap(m[round + 2 * i], m[round + 6 - 2 * i]);
      std::swap(m[round + 2 * i + 1], m[round + 7 - 2 * i]);
    }
    out["message"] = m;
  } else if (fault == "accept_byte_always_one" && op == "vote_message") {
    std::string m = Text(out, "message");
    m.replace(2 * pellar::layouts::kMessageAccept, 2, "01");
    out["message"] = m;
  } else if (fault == "no_subgroup_check" && op == "signature_from_bytes" &&
             RefusedWith(out, "ErrInvalidSignature")) {
    out = Row{{"sig", Text(in, "bytes")}};
  } else if (fault == "no_subgroup_check" && op == "public_key_from_bytes" &&
             RefusedWith(out, "ErrPublicKeyNotInGroup")) {
    out = Row{{"pk", Text(in, "bytes")}};
  } else if (fault == "unsorted_voters_accepted" &&
             (op == "cert_verify" || op == "cert_verify_for_policy") &&
             RefusedWith(out, "ErrQCNotStrictlyIncreasing")) {
    auto qc = qor::chain::UnmarshalBinary(*qor::hex::Decode(Text(in, "wire")));
    std::stable_sort(qc->Votes.begin(), qc->Votes.end(),
                     [](const auto& a, const auto& b) { return a.NodeID < b.NodeID; });
    Row sorted = in;
    sorted["wire"] = qor::hex::Encode(*qor::chain::MarshalBinary(&*qc));
    auto again = operation.Run(sorted);
    if (again && !RefusedWith(*again, "ErrQCNotStrictlyIncreasing")) out = *again;
  } else if (fault == "wrong_error_text" && RefusedWith(out, "ErrBadChecksum")) {
    std::string e = Text(out, "error");
    e.replace(e.find("invalid input checksum"), 22, "invalid checksum");
    out["error"] = e;
  } else if (fault == "cb58_checksum_short" && op == "cb58_encode") {
    qor::Bytes payload = *qor::hex::Decode(Text(in, "bytes"));
    const qor::ByteView head(payload.data(), payload.empty() ? 0 : payload.size() - 1);
    const qor::Bytes sum = qor::hash::Checksum(head, 4);
    payload.insert(payload.end(), sum.begin(), sum.end());
    out = Row{{"text", qor::cb58::Base58Encode(payload)}};
  }
  return answer;
}

}  // namespace

int main(int argc, char** argv) {
  pellar::PrepareProcess();
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FAULT\n", argv[0]);
    return 2;
  }
  const std::string fault = argv[1];
  std::vector<std::string_view> ops;
  for (const pellar::cases::Operation& op : pellar::cases::Operations()) ops.push_back(op.name);
  return pellar::diff::Serve(0, 1, ops, [&](const pellar::cases::Operation& op, const Row& in) {
    return Planted(fault, op, in);
  });
}
