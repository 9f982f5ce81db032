// Certificate verification fails closed: a signed fixture certificate (four voters, threshold
// three, tier Vesk), changed by the mutations the input describes, is accepted only when every
// signed and every checked field is as it was. Free are what no signature binds and the checks
// allow: the tier within Vesk and Orrin, the threshold within 1 to the vote count, the transport
// IDs where canonical IDs stand in for them, and dropping votes while enough remain.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <vector>

#include "check.h"
#include "pellar/cert/fixtures.h"
#include "qor/consensus/engine/chain/cert.h"

using pellar::fuzz::Check;
namespace chain = qor::chain;

namespace {

const chain::QuorumCert& Base() {
  static const chain::QuorumCert base = pellar::signedCert(4, 3, chain::Vesk);
  return base;
}

// Voter 4 is in the committee but signed nothing.
const pellar::registry& Committee() {
  static const pellar::registry committee = pellar::registryFor(5);
  return committee;
}

qor::ids::ID& PositionID(chain::VotePosition& p, int which) {
  qor::ids::ID* ids[] = {&p.ChainID,     &p.BlockID,           &p.ParentID,
                         &p.CanonicalID, &p.ParentCanonicalID, &p.ExecutionStateRoot,
                         &p.PayloadRoot, &p.ValidatorSetRoot};
  return *ids[which];
}

void Mutate(FuzzedDataProvider& in, chain::QuorumCert& c) {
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

// Every signed and checked field as it was, up to the freedoms above.
bool Unchanged(const chain::QuorumCert& c) {
  const chain::QuorumCert& base = Base();
  if (c.Version != base.Version || c.Type != base.Type) return false;
  if (c.Tier != chain::Vesk && c.Tier != chain::Orrin) return false;
  if (c.Threshold < 1 || c.Threshold > c.Votes.size()) return false;
  if (chain::CanonicalVoteMessage(c.Position) != chain::CanonicalVoteMessage(base.Position))
    return false;
  // The votes: some of the original ones, unchanged, in their order.
  auto from = base.Votes.begin();
  for (const chain::SignedVote& v : c.Votes) {
    from = std::find_if(from, base.Votes.end(), [&](const chain::SignedVote& b) {
      return b.NodeID == v.NodeID && b.Accept == v.Accept && b.Signature == v.Signature;
    });
    if (from == base.Votes.end()) return false;
    ++from;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool base_accepted = chain::Verify(&Base(), &Committee(), 0).has_value();
  Check(base_accepted, "Verify accepts the fixture certificate");
  FuzzedDataProvider in(data, size);
  const std::uint64_t epoch = in.ConsumeIntegral<std::uint64_t>();
  chain::QuorumCert c = Base();
  for (int i = 0; i < 8 && in.remaining_bytes() > 0; ++i) Mutate(in, c);
  if (chain::Verify(&c, &Committee(), epoch)) {
    Check(Unchanged(c), "Verify accepted a certificate whose signed or checked fields changed");
  }
  return 0;
}
