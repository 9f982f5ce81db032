// For tests only: reads the certificate encoding back into a QuorumCert, so that tests can check
// an encoding field by field and a written corpus can be verified without the generator. The
// engine itself never decodes certificates.
//
// Malformed input (shorter than the header, a truncated vote record, bytes after the last record)
// is refused with errQCDecode; nothing is read outside `wire`.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "qor/common/bytes.h"
#include "qor/consensus/engine/chain/cert.h"
#include "qor/consensus/engine/chain/cert_codec.h"
#include "qor/errors/error.h"

namespace qor::chain {

inline constexpr errors::Sentinel errQCDecode{"chain: malformed quorum cert encoding"};

namespace cert_decode {

// Reads fixed-width fields from the front of a byte view, each after a bounds check.
class Reader {
 public:
  explicit Reader(ByteView in) : in_(in) {}

  std::size_t Remaining() const { return in_.size(); }

  // The next n bytes; the caller has checked that Remaining() >= n.
  ByteView Take(std::size_t n) {
    const ByteView head = in_.first(n);
    in_ = in_.subspan(n);
    return head;
  }

  template <class T>
  T BigEndian() {
    T v = 0;
    for (std::uint8_t b : Take(sizeof(T))) v = static_cast<T>((v << 8) | b);
    return v;
  }

  template <class A>
  A Array() {
    A a;
    const ByteView b = Take(sizeof(a.bytes));
    std::copy(b.begin(), b.end(), a.bytes.begin());
    return a;
  }

 private:
  ByteView in_;
};

}  // namespace cert_decode

[[nodiscard]] inline errors::Result<QuorumCert> UnmarshalBinaryForTesting(ByteView wire) {
  if (wire.size() < qcHeaderSize) {
    return std::unexpected(errors::Errorf("%w: %d bytes, the header takes %d", errQCDecode,
                                          wire.size(), qcHeaderSize));
  }
  cert_decode::Reader r(wire);
  QuorumCert qc;
  qc.Version = r.BigEndian<std::uint16_t>();
  qc.Type = static_cast<QCType>(r.BigEndian<std::uint8_t>());
  qc.Tier = static_cast<Finality>(r.BigEndian<std::uint8_t>());
  VotePosition& pos = qc.Position;
  pos.ChainID = r.Array<ids::ID>();
  pos.Height = r.BigEndian<std::uint64_t>();
  pos.Round = r.BigEndian<std::uint32_t>();
  pos.BlockID = r.Array<ids::ID>();
  pos.ParentID = r.Array<ids::ID>();
  pos.CanonicalID = r.Array<ids::ID>();
  pos.ParentCanonicalID = r.Array<ids::ID>();
  pos.ExecutionStateRoot = r.Array<ids::ID>();
  pos.PayloadRoot = r.Array<ids::ID>();
  pos.ValidatorSetRoot = r.Array<ids::ID>();
  qc.Threshold = r.BigEndian<std::uint32_t>();
  const std::uint32_t count = r.BigEndian<std::uint32_t>();

  // A hostile count must not size an allocation: each record takes at least qcVoteFixed bytes.
  qc.Votes.reserve(std::min<std::size_t>(count, r.Remaining() / qcVoteFixed));
  for (std::uint32_t i = 0; i < count; ++i) {
    if (r.Remaining() < qcVoteFixed) {
      return std::unexpected(
          errors::Errorf("%w: vote %d of %d truncated in its fixed part", errQCDecode, i, count));
    }
    SignedVote vote;
    vote.NodeID = r.Array<ids::NodeID>();
    const std::uint8_t accept = r.BigEndian<std::uint8_t>();
    if (accept > 1) {
      return std::unexpected(
          errors::Errorf("%w: vote %d accept byte 0x%02x", errQCDecode, i, accept));
    }
    vote.Accept = accept == 1;
    const std::uint32_t length = r.BigEndian<std::uint32_t>();
    if (r.Remaining() < length) {
      return std::unexpected(errors::Errorf("%w: vote %d signature of %d bytes, %d left",
                                            errQCDecode, i, length, r.Remaining()));
    }
    const ByteView sig = r.Take(length);
    vote.Signature.assign(sig.begin(), sig.end());
    qc.Votes.push_back(std::move(vote));
  }
  if (r.Remaining() != 0) {
    return std::unexpected(
        errors::Errorf("%w: %d bytes after the last vote", errQCDecode, r.Remaining()));
  }
  return qc;
}

}  // namespace qor::chain
