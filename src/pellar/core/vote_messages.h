// vote_message.json: vote positions and the canonical vote message built from each, and the
// fixture IDs that the other vote and certificate corpora reuse.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pellar/json.h"
#include "qor/common/bytes.h"
#include "qor/consensus/engine/chain/cert.h"

namespace pellar {

// An ID whose byte 0 is `tag` and whose bytes 1 to 31 are `fill`.
qor::ids::ID id(std::uint8_t tag, std::uint8_t fill);

// The position with all eight fixture IDs (tags 0x01 to 0x08), height 0x0102030405060708 and
// round 0x090a0b0c, so that the message reads 01..0c where height and round stand.
qor::chain::VotePosition FullPosition();

// A row of vote_message.json: the position's fields as stored (no fallback applied), the accept
// flag, the constants version 3 and qc_type 1, and the hex of `msg`, which it does not check.
Row row(const std::string& name, qor::chain::VotePosition pos, bool accept, qor::ByteView msg);

// Three rows: "full/accept", "degrade_canonical_to_transport/accept", "zero/accept".
std::vector<Row> voteMessages();

}  // namespace pellar
