/*
 * Builds the byte string that a vote signs by moving one write pointer through a buffer of the
 * exact size; each Put helper returns the position after its last byte, so the order of the calls
 * is the layout.
 */
#include "consensus/engine/chain/cert.h"

#include <algorithm>
#include <string_view>

namespace qor::chain {

namespace {

// The explicit length keeps the closing zero byte; a length taken from the literal would stop
// after 17.
constexpr std::string_view kVoteDomainTag{"QOR/chain/vote/v2\0", 18};

std::uint8_t* PutID(std::uint8_t* p, const ids::ID& id) {
  return std::copy(id.bytes.begin(), id.bytes.end(), p);
}

template <class T>
std::uint8_t* PutBigEndian(std::uint8_t* p, T v) {
  // The highest byte goes first: a 16-bit 3 is written as 00 03.
  for (std::size_t i = sizeof(T); i-- > 0;) {
    *p++ = static_cast<std::uint8_t>(v >> (8 * i));
  }
  return p;
}

}  // namespace

Bytes canonicalVoteMessageFor(VotePosition pos, bool accept) {
  Bytes msg(kCanonicalVoteMessageSize);
  std::uint8_t* p = std::copy(kVoteDomainTag.begin(), kVoteDomainTag.end(), msg.data());
  p = PutBigEndian(p, QuorumCertVersion);
  *p++ = QCFinality;
  p = PutID(p, pos.ChainID);
  p = PutBigEndian(p, pos.Height);
  p = PutBigEndian(p, pos.Round);
  p = PutID(p, pos.CanonicalID == ids::Empty ? pos.BlockID : pos.CanonicalID);
  p = PutID(p, pos.ParentCanonicalID == ids::Empty ? pos.ParentID : pos.ParentCanonicalID);
  p = PutID(p, pos.ExecutionStateRoot);
  p = PutID(p, pos.PayloadRoot);
  p = PutID(p, pos.ValidatorSetRoot);
  *p = accept ? 0x01 : 0x00;
  return msg;
}

Bytes CanonicalVoteMessage(const VotePosition& pos) { return canonicalVoteMessageFor(pos, true); }

}  // namespace qor::chain
