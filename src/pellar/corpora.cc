/*
 * Ties each core file name to the function that makes its rows, without running it.
 */
#include "pellar/corpora.h"

#include "pellar/cert/corpora.h"
#include "pellar/stake_corpora.h"
#include "pellar/vote_messages.h"
#include "pellar/vote_signatures.h"

namespace pellar {

std::span<const Corpus> corpora() {
  // Static, because the returned span points into this table after the call ends.
  static constexpr Corpus kCorpora[] = {
      {"vote_message.json", voteMessages}, {"vote_signature.json", voteSignatures},
      {"stake_floor.json", stakeFloors},   {"committee.json", committees},
      {"cert_wire.json", certWire},        {"cert_verify.json", certVerify},
  };
  return kCorpora;
}

}  // namespace pellar
