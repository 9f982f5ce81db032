// The binary encoding of a quorum certificate, and its decoder: nodes receive certificates as
// bytes.
//
// Header, 280 bytes, big-endian, no padding:
//    0   2  Version            2   1  Type             3   1  Tier
//    4  32  ChainID           36   8  Height          44   4  Round
//   48  32  BlockID           80  32  ParentID       112  32  CanonicalID
//  144  32  ParentCanonicalID 176  32  ExecutionStateRoot
//  208  32  PayloadRoot       240  32  ValidatorSetRoot
//  272   4  Threshold        276   4  number of votes
// then one record per vote, in the order held:
//    0  20  NodeID            20   1  accept: 0x01, or 0x00 for a reject vote
//   21   4  L, the signature length     25   L  the signature
//
// The fields are written as the certificate holds them: the position whole, with no canonical
// substitution (an empty CanonicalID is 32 zero bytes), and Version, Type and Tier as they are,
// valid or not. No trailer, no checksum.
//
// UnmarshalBinary is the exact inverse: whatever it decodes, MarshalBinary encodes to the same
// bytes. It checks the layout only, never validity (Verify does that).
#pragma once

#include <cstddef>
#include <cstdint>

#include "qor/common/bytes.h"
#include "qor/common/export.h"
#include "qor/consensus/engine/chain/cert.h"
#include "qor/errors/error.h"

namespace qor::chain {

inline constexpr std::size_t qcHeaderSize = 280;
inline constexpr std::size_t qcVoteFixed = 25;  // 20 + 1 + 4

// A vote count or a signature length that its 32-bit field cannot hold.
QOR_EXPORT extern const errors::Sentinel ErrQCTooLarge;

// The encoding of `qc`, 280 + sum(25 + signature length) bytes. ErrQCNil when `qc` is absent;
// ErrQCTooLarge, never a truncated length, for 2^32 votes or more or a signature of 2^32 bytes
// or more.
[[nodiscard]] QOR_EXPORT errors::Result<Bytes> MarshalBinary(const QuorumCert* qc);

// The refusals of UnmarshalBinary, one for each way the layout can break.
QOR_EXPORT extern const errors::Sentinel ErrQCHeaderTruncated;
QOR_EXPORT extern const errors::Sentinel ErrQCVoteTruncated;
QOR_EXPORT extern const errors::Sentinel ErrQCTrailingBytes;
QOR_EXPORT extern const errors::Sentinel ErrQCAcceptByte;
QOR_EXPORT extern const errors::Sentinel ErrQCSignatureLength;

// The certificate encoded in `wire`; Version, Type, Tier and Threshold decode as they are, valid
// or not. Records are read in order and the first fault decides; each refusal wraps its sentinel
// and names the byte offset of the fault:
//   fewer than 280 bytes:     ErrQCHeaderTruncated "%w: input ends at offset %d" (the input size)
//   fewer than 25 bytes left for a record's node ID, accept byte and length:
//                             ErrQCVoteTruncated "%w: vote %d of %d at offset %d, %d bytes left"
//                             (vote index, vote count, where the record starts, bytes left there)
//   an accept byte above 1:   ErrQCAcceptByte "%w: vote %d at offset %d: 0x%02x" (its offset)
//   a signature length beyond the bytes left after it:
//                             ErrQCSignatureLength "%w: vote %d at offset %d: length %d, %d bytes
//                             left" (the offset of the length field)
//   bytes after the last record:
//                             ErrQCTrailingBytes "%w: offset %d of %d bytes" (where the last
//                             record ends, the input size)
// Nothing is read outside `wire`, and the untrusted vote count sizes no allocation beyond what
// the remaining bytes can hold (25 bytes a vote at least).
[[nodiscard]] QOR_EXPORT errors::Result<QuorumCert> UnmarshalBinary(ByteView wire);

}  // namespace qor::chain
