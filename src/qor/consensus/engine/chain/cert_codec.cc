#include "qor/consensus/engine/chain/cert_codec.h"

#include <limits>

namespace qor::chain {

namespace {

void AppendBytes(Bytes& out, ByteView b) { out.insert(out.end(), b.begin(), b.end()); }

constexpr bool FitsField(std::size_t n) { return n <= std::numeric_limits<std::uint32_t>::max(); }

}  // namespace

errors::Result<std::uint32_t> qcVoteCountField(std::size_t count) {
  if (!FitsField(count))
    return std::unexpected(errors::Errorf("%w: %d votes", ErrQCTooLarge, count));
  return static_cast<std::uint32_t>(count);
}

errors::Result<std::uint32_t> qcSignatureLengthField(std::size_t vote, std::size_t length) {
  if (!FitsField(length)) {
    return std::unexpected(
        errors::Errorf("%w: vote %d signature of %d bytes", ErrQCTooLarge, vote, length));
  }
  return static_cast<std::uint32_t>(length);
}

errors::Result<Bytes> MarshalBinary(const QuorumCert* qc) {
  if (qc == nullptr) return std::unexpected(errors::Error(ErrQCNil));
  const auto count = qcVoteCountField(qc->Votes.size());
  if (!count) return std::unexpected(count.error());

  Bytes out;
  out.reserve(qcHeaderSize);
  const VotePosition& pos = qc->Position;
  AppendBigEndian(out, qc->Version);
  out.push_back(qc->Type);
  out.push_back(qc->Tier);
  AppendBytes(out, pos.ChainID.bytes);
  AppendBigEndian(out, pos.Height);
  AppendBigEndian(out, pos.Round);
  AppendBytes(out, pos.BlockID.bytes);
  AppendBytes(out, pos.ParentID.bytes);
  AppendBytes(out, pos.CanonicalID.bytes);
  AppendBytes(out, pos.ParentCanonicalID.bytes);
  AppendBytes(out, pos.ExecutionStateRoot.bytes);
  AppendBytes(out, pos.PayloadRoot.bytes);
  AppendBytes(out, pos.ValidatorSetRoot.bytes);
  AppendBigEndian(out, qc->Threshold);
  AppendBigEndian(out, *count);

  for (std::size_t i = 0; i < qc->Votes.size(); ++i) {
    const SignedVote& vote = qc->Votes[i];
    const auto length = qcSignatureLengthField(i, vote.Signature.size());
    if (!length) return std::unexpected(length.error());
    AppendBytes(out, vote.NodeID.bytes);
    out.push_back(vote.Accept ? 0x01 : 0x00);
    AppendBigEndian(out, *length);
    AppendBytes(out, vote.Signature);
  }
  return out;
}

}  // namespace qor::chain
