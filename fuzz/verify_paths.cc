// The batch and the vote-by-vote paths of Verify agree: for a signed fixture certificate changed
// by the mutations the input describes, the committee judged as a batch verifier and the same
// committee asked one vote at a time give the same verdict, the same text and the same sentinel.
#include "cert_mutations.h"
#include "check.h"
#include "qor/consensus/engine/chain/cert.h"
#include "testing/verify.h"

using pellar::fuzz::Base;
using pellar::fuzz::Check;
using pellar::fuzz::Committee;
using pellar::fuzz::Mutate;
namespace chain = qor::chain;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const std::uint64_t epoch = in.ConsumeIntegral<std::uint64_t>();
  chain::QuorumCert c = Base();
  for (int i = 0; i < 8 && in.remaining_bytes() > 0; ++i) Mutate(in, c);
  const pellar::oneByOne plain(Committee());
  const qor::errors::Status batch = chain::Verify(&c, &Committee(), epoch);
  const qor::errors::Status single = chain::Verify(&c, &plain, epoch);
  Check(batch.has_value() == single.has_value(), "both paths give the same verdict");
  if (batch) return 0;
  Check(batch.error().Text() == single.error().Text(), "both paths give the same text");
  for (const qor::errors::Sentinel* s : qor::testing::kVerifySentinels) {
    Check(batch.error().Is(*s) == single.error().Is(*s), "both paths wrap the same sentinel");
  }
  return 0;
}
