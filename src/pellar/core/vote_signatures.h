// vote_signature.json: three known-answer rows for BLS vote signing. Each holds a secret key
// decoded from fixed bytes, its public key, the canonical vote message of the full fixture
// position at height 42, round 1, and the key's signature of it. Every signature is verified
// before its row is written; a failure stops the process with "pellar: go self-verify failed".
#pragma once

#include <vector>

#include "pellar/json.h"

namespace pellar {

// Rows "vote_sig/0" to "vote_sig/2" with keys message, name, pk, sig, sk.
std::vector<Row> voteSignatures();

}  // namespace pellar
