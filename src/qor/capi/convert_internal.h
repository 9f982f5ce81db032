// What the C interface's handles hold, and the conversions between its plain structs and the
// library's types.
#pragma once

#include <algorithm>
#include <cstdint>

#include "qor/consensus/engine/chain/cert.h"
#include "qor/consensus/engine/chain/key_table.h"
#include "qor/crypto/bls/workers.h"
#include "qor/ids/id.h"
#include "qor/qor.h"

struct qor_cert {
  qor::chain::QuorumCert qc;
};

// Built with one thread: the table never starts a thread of its own; a context lends threads.
struct qor_key_table {
  qor::chain::KeyTable table;
};

struct qor_context {
  explicit qor_context(unsigned threads) : workers(threads) {}
  qor::bls::Workers workers;
};

namespace qor::capi {

inline ids::ID ID(const std::uint8_t (&b)[QOR_ID_SIZE]) {
  ids::ID id;
  std::copy(std::begin(b), std::end(b), id.bytes.begin());
  return id;
}

inline ids::NodeID NodeID(const std::uint8_t* b) {
  ids::NodeID n;
  std::copy(b, b + QOR_NODE_ID_SIZE, n.bytes.begin());
  return n;
}

inline chain::VotePosition Position(const qor_vote_position& p) {
  return {
      .ChainID = ID(p.chain_id),
      .Height = p.height,
      .Round = p.round,
      .BlockID = ID(p.block_id),
      .ParentID = ID(p.parent_id),
      .CanonicalID = ID(p.canonical_id),
      .ParentCanonicalID = ID(p.parent_canonical_id),
      .ExecutionStateRoot = ID(p.execution_state_root),
      .PayloadRoot = ID(p.payload_root),
      .ValidatorSetRoot = ID(p.validator_set_root),
  };
}

inline void PutID(const ids::ID& id, std::uint8_t (&out)[QOR_ID_SIZE]) {
  std::copy(id.bytes.begin(), id.bytes.end(), out);
}

inline qor_vote_position PositionOut(const chain::VotePosition& p) {
  qor_vote_position out{};
  PutID(p.ChainID, out.chain_id);
  out.height = p.Height;
  out.round = p.Round;
  PutID(p.BlockID, out.block_id);
  PutID(p.ParentID, out.parent_id);
  PutID(p.CanonicalID, out.canonical_id);
  PutID(p.ParentCanonicalID, out.parent_canonical_id);
  PutID(p.ExecutionStateRoot, out.execution_state_root);
  PutID(p.PayloadRoot, out.payload_root);
  PutID(p.ValidatorSetRoot, out.validator_set_root);
  return out;
}

// The workers of a context; null for none.
inline bls::Workers* WorkersOf(qor_context* ctx) {
  return ctx != nullptr ? &ctx->workers : nullptr;
}

}  // namespace qor::capi
