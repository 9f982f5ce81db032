// The signed fixture certificate the verification targets start from, its committee, and the
// mutations an input describes, shared by the targets that judge changed certificates.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <utility>

#include "pellar/core/cert/fixtures.h"
#include "qor/consensus/engine/chain/cert.h"

namespace pellar::fuzz {

namespace chain = qor::chain;

// Four voters, threshold three, tier Vesk: Verify accepts it.
inline const chain::QuorumCert& Base() {
  static const chain::QuorumCert base = pellar::signedCert(4, 3, chain::Vesk);
  return base;
}

// Voter 4 is in the committee but signed nothing.
inline const pellar::registry& Committee() {
  static const pellar::registry committee = pellar::registryFor(5);
  return committee;
}

inline qor::ids::ID& PositionID(chain::VotePosition& p, int which) {
  qor::ids::ID* ids[] = {&p.ChainID,     &p.BlockID,           &p.ParentID,
                         &p.CanonicalID, &p.ParentCanonicalID, &p.ExecutionStateRoot,
                         &p.PayloadRoot, &p.ValidatorSetRoot};
  return *ids[which];
}

// One change to `c`, chosen and parametrised by the input: a header field, a position ID, the
// height or round, a canonical ID swapped with its transport ID, a voter's node ID, an accept
// flag, a signature (a flipped byte, another vote's, resized), a vote dropped or repeated, or a
// vote by the voter who signed nothing.
inline void Mutate(FuzzedDataProvider& in, chain::QuorumCert& c) {
  auto vote = [&]() -> chain::SignedVote* {
    if (c.Votes.empty()) return nullptr;
    return &c.Votes[in.ConsumeIntegralInRange<std::size_t>(0, c.Votes.size() - 1)];
  };
  switch (in.ConsumeIntegralInRange(0, 12)) {
    case 0:
      c.Version = in.ConsumeIntegral<std::uint16_t>();
      break;
    case 1:
      c.Type = chain::QCType{in.ConsumeIntegral<std::uint8_t>()};
      break;
    case 2:
      c.Tier = chain::Finality{in.ConsumeIntegral<std::uint8_t>()};
      break;
    case 3:
      c.Threshold = in.ConsumeBool() ? in.ConsumeIntegralInRange<std::uint32_t>(0, 6)
                                     : in.ConsumeIntegral<std::uint32_t>();
      break;
    case 4: {
      auto& id = PositionID(c.Position, in.ConsumeIntegralInRange(0, 7));
      id.bytes[in.ConsumeIntegralInRange<std::size_t>(0, 31)] ^= in.ConsumeIntegral<std::uint8_t>();
      break;
    }
    case 5:
      if (in.ConsumeBool())
        c.Position.Height ^= in.ConsumeIntegral<std::uint64_t>();
      else
        c.Position.Round ^= in.ConsumeIntegral<std::uint32_t>();
      break;
    case 6:  // the canonical ID moved to the transport ID, or back
      if (in.ConsumeBool())
        std::swap(c.Position.BlockID, c.Position.CanonicalID);
      else
        std::swap(c.Position.ParentID, c.Position.ParentCanonicalID);
      break;
    case 7:
      if (auto* v = vote())
        v->NodeID.bytes[in.ConsumeIntegralInRange<std::size_t>(0, 19)] ^=
            in.ConsumeIntegral<std::uint8_t>();
      break;
    case 8:
      if (auto* v = vote()) v->Accept = !v->Accept;
      break;
    case 9:
      if (auto* v = vote()) {
        if (in.ConsumeBool() && !v->Signature.empty()) {
          v->Signature[in.ConsumeIntegralInRange<std::size_t>(0, v->Signature.size() - 1)] ^=
              in.ConsumeIntegral<std::uint8_t>();
        } else if (auto* other = vote()) {
          v->Signature = other->Signature;
        }
        v->Signature.resize(in.ConsumeBool() ? v->Signature.size()
                                             : in.ConsumeIntegralInRange<std::size_t>(0, 100));
      }
      break;
    case 10:
      if (!c.Votes.empty()) {
        c.Votes.erase(c.Votes.begin() + in.ConsumeIntegralInRange<std::ptrdiff_t>(
                                            0, static_cast<std::ptrdiff_t>(c.Votes.size()) - 1));
      }
      break;
    case 11:
      if (auto* v = vote()) {
        const chain::SignedVote copy = *v;
        c.Votes.insert(c.Votes.begin() + in.ConsumeIntegralInRange<std::ptrdiff_t>(
                                             0, static_cast<std::ptrdiff_t>(c.Votes.size())),
                       copy);
      }
      break;
    case 12: {  // a vote by the voter who signed nothing, carrying another vote's signature
      chain::SignedVote extra{pellar::node(4), true, {}};
      if (auto* v = vote()) extra.Signature = v->Signature;
      c.Votes.push_back(extra);
      break;
    }
  }
}

}  // namespace pellar::fuzz
