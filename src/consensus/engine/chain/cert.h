// Vote positions and the canonical vote message every vote signs.
//
// The message is exactly 226 bytes, big-endian, nothing length-prefixed:
//   0  18  domain tag "QOR/chain/vote/v2" and one zero byte
//  18   2  version 3         20   1  type 0x01 (QCFinality)
//  21  32  ChainID           53   8  Height        61   4  Round
//  65  32  CanonicalID, or BlockID when CanonicalID is empty
//  97  32  ParentCanonicalID, or ParentID when ParentCanonicalID is empty
// 129  32  ExecutionStateRoot   161  32  PayloadRoot   193  32  ValidatorSetRoot
// 225   1  accept: 0x01, or 0x00 for the reject form
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/bytes.h"
#include "ids/id.h"

namespace qor::chain {

// The certificate type; QCFinality is the only named value. Printed as a decimal number.
enum QCType : std::uint8_t {
  QCFinality = 1,
};

// The only certificate version the engine accepts; also the version field of every message.
inline constexpr std::uint16_t QuorumCertVersion = 3;

inline constexpr std::size_t kCanonicalVoteMessageSize = 226;

// The position a vote binds. Any combination of values is a valid position.
struct VotePosition {
  ids::ID ChainID;
  std::uint64_t Height = 0;
  std::uint32_t Round = 0;
  ids::ID BlockID;
  ids::ID ParentID;
  ids::ID CanonicalID;        // empty: BlockID serves as the canonical identity
  ids::ID ParentCanonicalID;  // empty: ParentID serves as the canonical identity
  ids::ID ExecutionStateRoot;
  ids::ID PayloadRoot;
  ids::ID ValidatorSetRoot;
};

// The 226-byte message for `pos`, with the given accept byte; one allocation.
Bytes canonicalVoteMessageFor(VotePosition pos, bool accept);

// The accept form, the one every signer and verifier uses.
Bytes CanonicalVoteMessage(const VotePosition& pos);

}  // namespace qor::chain
