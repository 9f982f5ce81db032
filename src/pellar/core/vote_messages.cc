/*
 * Builds three vote positions, one full, one partly filled and one zero, and writes each as a row
 * beside the message the library encodes for it. The row repeats the inputs as hex and numbers, so
 * the message can be rebuilt from the row alone.
 */
#include "pellar/core/vote_messages.h"

#include "qor/hex/hex.h"

namespace pellar {

namespace chain = qor::chain;

qor::ids::ID id(std::uint8_t tag, std::uint8_t fill) {
  qor::ids::ID out;
  // Fill first, then tag: the other way round the fill would overwrite the tag.
  out.bytes.fill(fill);
  out.bytes[0] = tag;
  return out;
}

chain::VotePosition FullPosition() {
  // Tags 1 to 8 and the counting bytes of Height and Round differ from one another, so a swapped
  // field or a reversed byte order shows in the message.
  return chain::VotePosition{
      .ChainID = id(0x01, 0xC1),
      .Height = 0x0102030405060708,
      .Round = 0x090A0B0C,
      .BlockID = id(0x02, 0xB1),
      .ParentID = id(0x03, 0xB2),
      .CanonicalID = id(0x04, 0xCA),
      .ParentCanonicalID = id(0x05, 0xCB),
      .ExecutionStateRoot = id(0x06, 0xE5),
      .PayloadRoot = id(0x07, 0x70),
      .ValidatorSetRoot = id(0x08, 0x55),
  };
}

Row row(const std::string& name, chain::VotePosition pos, bool accept, qor::ByteView msg) {
  return Row{
      {"name", name},
      {"chain_id", qor::hex::Encode(pos.ChainID.bytes)},
      {"height", std::uint64_t{pos.Height}},
      {"round", std::uint64_t{pos.Round}},
      {"block_id", qor::hex::Encode(pos.BlockID.bytes)},
      {"parent_id", qor::hex::Encode(pos.ParentID.bytes)},
      {"canonical_id", qor::hex::Encode(pos.CanonicalID.bytes)},
      {"parent_canonical_id", qor::hex::Encode(pos.ParentCanonicalID.bytes)},
      {"execution_state_root", qor::hex::Encode(pos.ExecutionStateRoot.bytes)},
      {"payload_root", qor::hex::Encode(pos.PayloadRoot.bytes)},
      {"validator_set_root", qor::hex::Encode(pos.ValidatorSetRoot.bytes)},
      {"accept", accept},
      {"version", std::uint64_t{chain::QuorumCertVersion}},
      {"qc_type", std::uint64_t{chain::QCFinality}},
      {"message", qor::hex::Encode(msg)},
  };
}

std::vector<Row> voteMessages() {
  const chain::VotePosition full = FullPosition();
  // The five IDs not named here keep their default values.
  const chain::VotePosition degrade{
      .ChainID = id(0x11, 0xC1),
      .Height = 7,
      .Round = 3,
      .BlockID = id(0x12, 0xB1),
      .ParentID = id(0x13, 0xB2),
  };
  const chain::VotePosition zero{};

  std::vector<Row> rows;
  // std::pair turns the string literals into pointers, so names of different lengths still give
  // one element type.
  for (const auto& [name, pos] :
       {std::pair{"full/accept", full}, std::pair{"degrade_canonical_to_transport/accept", degrade},
        std::pair{"zero/accept", zero}}) {
    rows.push_back(row(name, pos, true, chain::CanonicalVoteMessage(pos)));
  }
  return rows;
}

}  // namespace pellar
