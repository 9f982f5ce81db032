#include "pellar/corpora.h"

#include "pellar/stake_corpora.h"
#include "pellar/vote_messages.h"

namespace pellar {

std::span<const Corpus> corpora() {
  static constexpr Corpus kCorpora[] = {
      {"vote_message.json", voteMessages},
      {"stake_floor.json", stakeFloors},
      {"committee.json", committees},
  };
  return kCorpora;
}

}  // namespace pellar
