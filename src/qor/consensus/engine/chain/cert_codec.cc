/*
 * Turns a quorum certificate into bytes and back. Both directions walk the same field sequence, a
 * fixed header and then one record per vote, so a change to the order or width of a field must be
 * made in MarshalBinary and UnmarshalBinary together. The encoder passes sizes through two checked
 * conversions before writing them. The decoder treats its input as untrusted, stops at the first
 * fault and returns either a whole certificate or an error, never a partial one.
 */
#include "qor/consensus/engine/chain/cert_codec.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "qor/common/byte_reader.h"
#include "qor/consensus/engine/chain/cert_codec_internal.h"

namespace qor::chain {

constexpr errors::Sentinel ErrQCTooLarge{"chain: quorum cert too large to encode"};
constexpr errors::Sentinel ErrQCHeaderTruncated{
    "chain: quorum cert encoding shorter than its 280-byte header"};
constexpr errors::Sentinel ErrQCVoteTruncated{"chain: quorum cert vote record truncated"};
constexpr errors::Sentinel ErrQCTrailingBytes{
    "chain: quorum cert encoding has bytes after its last vote"};
constexpr errors::Sentinel ErrQCAcceptByte{
    "chain: quorum cert vote accept byte is neither 0 nor 1"};
constexpr errors::Sentinel ErrQCSignatureLength{
    "chain: quorum cert vote signature length beyond the remaining bytes"};

namespace {

void AppendBytes(Bytes& out, ByteView b) { out.insert(out.end(), b.begin(), b.end()); }

// 4294967295 is the largest value that fits. Where size_t has 32 bits, this holds for every n.
constexpr bool FitsField(std::size_t n) { return n <= std::numeric_limits<std::uint32_t>::max(); }

}  // namespace

errors::Result<std::uint32_t> QCVoteCountField(std::size_t count) {
  // The test must precede the cast, which would turn 2^32 votes into a count of 0.
  if (!FitsField(count))
    return std::unexpected(errors::Errorf("%w: %d votes", ErrQCTooLarge, count));
  return static_cast<std::uint32_t>(count);
}

// `vote` is the index of the vote and serves only the error text.
errors::Result<std::uint32_t> QCSignatureLengthField(std::size_t vote, std::size_t length) {
  if (!FitsField(length)) {
    return std::unexpected(
        errors::Errorf("%w: vote %d signature of %d bytes", ErrQCTooLarge, vote, length));
  }
  return static_cast<std::uint32_t>(length);
}

errors::Result<Bytes> MarshalBinary(const QuorumCert* qc) {
  if (qc == nullptr) return std::unexpected(errors::Error(ErrQCNil));
  const auto count = QCVoteCountField(qc->Votes.size());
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
    // A refusal here drops the bytes written so far, since `out` is local and the error is
    // returned in its place.
    const auto length = QCSignatureLengthField(i, vote.Signature.size());
    if (!length) return std::unexpected(length.error());
    AppendBytes(out, vote.NodeID.bytes);
    out.push_back(vote.Accept ? 0x01 : 0x00);
    AppendBigEndian(out, *length);
    AppendBytes(out, vote.Signature);
  }
  return out;
}

errors::Result<QuorumCert> UnmarshalBinary(ByteView wire) {
  ByteReader r(wire);
  QuorumCert qc;
  VotePosition& pos = qc.Position;
  std::uint8_t type = 0;
  std::uint8_t tier = 0;
  std::uint32_t count = 0;
  // The && chain evaluates left to right and stops at the first short read, so the order of the
  // operands is the wire order. The widths add up to 280 bytes.
  const bool header =
      r.ReadBigEndian(qc.Version) && r.ReadBigEndian(type) && r.ReadBigEndian(tier) &&
      r.CopyBytes(pos.ChainID.bytes) && r.ReadBigEndian(pos.Height) && r.ReadBigEndian(pos.Round) &&
      r.CopyBytes(pos.BlockID.bytes) && r.CopyBytes(pos.ParentID.bytes) &&
      r.CopyBytes(pos.CanonicalID.bytes) && r.CopyBytes(pos.ParentCanonicalID.bytes) &&
      r.CopyBytes(pos.ExecutionStateRoot.bytes) && r.CopyBytes(pos.PayloadRoot.bytes) &&
      r.CopyBytes(pos.ValidatorSetRoot.bytes) && r.ReadBigEndian(qc.Threshold) &&
      r.ReadBigEndian(count);
  if (!header) {
    return std::unexpected(
        errors::Errorf("%w: input ends at offset %d", ErrQCHeaderTruncated, wire.size()));
  }
  // QCType has a fixed 8-bit underlying type, so any byte converts to a defined value, named or
  // not.
  qc.Type = static_cast<QCType>(type);
  qc.Tier = static_cast<Finality>(tier);

  // The count is untrusted: reserve only what the remaining bytes can hold.
  qc.Votes.reserve(std::min<std::size_t>(count, r.Remaining() / qcVoteFixed));
  // Each pass that does not return uses up at least 25 bytes, so a false count cannot keep the
  // loop running. With 146 bytes after the header and a count of 0xffffffff, space is reserved for
  // 146 / 25 = 5 votes, and the loop ends at the first record that is cut short.
  for (std::uint32_t i = 0; i < count; ++i) {
    // Both values are taken before the reads, because a record that breaks off in the middle may
    // already have moved the reader past its start.
    const std::size_t at = r.Offset();  // the record; its accept byte is at + 20, length at + 21
    const std::size_t left = r.Remaining();
    SignedVote vote;
    std::uint8_t accept = 0;
    std::uint32_t length = 0;
    if (!(r.CopyBytes(vote.NodeID.bytes) && r.ReadBigEndian(accept) && r.ReadBigEndian(length))) {
      return std::unexpected(errors::Errorf("%w: vote %d of %d at offset %d, %d bytes left",
                                            ErrQCVoteTruncated, i, count, at, left));
    }
    // Accepting 2 as true would break the exact inverse, as MarshalBinary would write it back as
    // 1.
    if (accept > 1) {
      return std::unexpected(
          errors::Errorf("%w: vote %d at offset %d: 0x%02x", ErrQCAcceptByte, i, at + 20, accept));
    }
    vote.Accept = accept == 1;
    ByteView sig;
    // The error text counts the bytes after the length field, so it relies on a failed ReadBytes
    // not moving the reader.
    if (!r.ReadBytes(length, sig)) {
      return std::unexpected(errors::Errorf("%w: vote %d at offset %d: length %d, %d bytes left",
                                            ErrQCSignatureLength, i, at + 21, length,
                                            r.Remaining()));
    }
    // `sig` only views the input; the copy lets the certificate outlive `wire`.
    vote.Signature.assign(sig.begin(), sig.end());
    qc.Votes.push_back(std::move(vote));
  }
  // Ignoring extra bytes would let many inputs decode to one certificate.
  if (r.Remaining() != 0) {
    return std::unexpected(
        errors::Errorf("%w: offset %d of %d bytes", ErrQCTrailingBytes, r.Offset(), wire.size()));
  }
  return qc;
}

}  // namespace qor::chain
