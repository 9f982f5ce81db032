// Certificate verification fails closed: a signed fixture certificate (four voters, threshold
// three, tier Vesk), changed by the mutations the input describes, is accepted only when every
// signed and every checked field is as it was. Free are what no signature binds and the checks
// allow: the tier within Vesk and Orrin, the threshold within 1 to the vote count, the transport
// IDs where canonical IDs stand in for them, and dropping votes while enough remain.
#include <algorithm>
#include <vector>

#include "cert_mutations.h"
#include "check.h"
#include "qor/consensus/engine/chain/cert.h"

using pellar::fuzz::Base;
using pellar::fuzz::Check;
using pellar::fuzz::Committee;
using pellar::fuzz::Mutate;
namespace chain = qor::chain;

namespace {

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
