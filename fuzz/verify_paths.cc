// The batch and the vote-by-vote paths of Verify agree: for a signed fixture certificate changed
// by the mutations the input describes, the committee judged as a batch verifier, on the calling
// thread and on two threads, and the same committee asked one vote at a time give the same
// verdict, the same text and the same sentinel. VerifyManyForPolicy, over the changed certificate
// between two copies of the unchanged one, gives each what VerifyForPolicy gives it alone.
#include <array>
#include <vector>

#include "cert_mutations.h"
#include "check.h"
#include "qor/consensus/engine/chain/cert.h"
#include "qor/consensus/engine/chain/key_table.h"
#include "qor/crypto/bls/workers.h"
#include "testing/verify.h"

using pellar::fuzz::Base;
using pellar::fuzz::Check;
using pellar::fuzz::Committee;
using pellar::fuzz::Mutate;
namespace chain = qor::chain;

namespace {

void CheckSame(const qor::errors::Status& got, const qor::errors::Status& want) {
  Check(got.has_value() == want.has_value(), "both paths give the same verdict");
  if (got) return;
  Check(got.error().Text() == want.error().Text(), "both paths give the same text");
  for (const qor::errors::Sentinel* s : qor::testing::kVerifySentinels) {
    Check(got.error().Is(*s) == want.error().Is(*s), "both paths wrap the same sentinel");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static qor::bls::Workers two(2);
  FuzzedDataProvider in(data, size);
  const std::uint64_t epoch = in.ConsumeIntegral<std::uint64_t>();
  const auto required = in.ConsumeIntegralInRange<std::uint32_t>(0, 6);
  const chain::Finality tier = in.ConsumeBool() ? chain::Vesk : chain::Orrin;
  chain::QuorumCert c = Base();
  for (int i = 0; i < 8 && in.remaining_bytes() > 0; ++i) Mutate(in, c);
  const pellar::OneByOne plain(Committee());
  const chain::KeyTableOnWorkers on_two(Committee(), &two);
  const qor::errors::Status single = chain::Verify(&c, &plain, epoch);
  CheckSame(chain::Verify(&c, &Committee(), epoch), single);
  CheckSame(chain::Verify(&c, &on_two, epoch), single);

  const std::array<const chain::QuorumCert*, 3> certs{&Base(), &c, &Base()};
  const std::vector<qor::errors::Status> many =
      chain::VerifyManyForPolicy(certs, Committee(), epoch, required, tier, &two);
  Check(many.size() == certs.size(), "one verdict a certificate");
  for (std::size_t i = 0; i < certs.size(); ++i) {
    CheckSame(many[i], chain::VerifyForPolicy(certs[i], &plain, epoch, required, tier));
  }
  return 0;
}
