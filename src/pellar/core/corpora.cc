/*
 * Pairs each core file name with the function that makes its rows; the table is a local static, so
 * the span outlives the call, and listing it generates nothing.
 */
#include "pellar/core/corpora.h"

#include "pellar/core/cert/corpora.h"
#include "pellar/core/stake_corpora.h"
#include "pellar/core/vote_messages.h"
#include "pellar/core/vote_signatures.h"

namespace pellar {

std::span<const Corpus> Corpora() {
  static const Corpus kCorpora[] = {
      {"vote_message.json", voteMessages}, {"vote_signature.json", voteSignatures},
      {"stake_floor.json", stakeFloors},   {"committee.json", committees},
      {"cert_wire.json", certWire},        {"cert_verify.json", certVerify},
  };
  return kCorpora;
}

}  // namespace pellar
