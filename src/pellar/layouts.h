// The byte layouts the tools read, write and name: the 226-byte canonical vote message, and the
// certificate encoding's 280-byte header and its vote records. Each is one table of fields in
// order with their sizes; every offset the tools use is taken from these tables, and compile-time
// checks hold each table to the library's sizes.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "qor/consensus/engine/chain/cert.h"
#include "qor/consensus/engine/chain/cert_codec.h"

namespace pellar::layouts {

struct Slot {
  std::string_view name;
  std::size_t size;
};

inline constexpr std::array<Slot, 12> kVoteMessage{{
    {"domain tag", 18},
    {"version", 2},
    {"type", 1},
    {"ChainID", 32},
    {"Height", 8},
    {"Round", 4},
    {"canonical block ID", 32},
    {"canonical parent ID", 32},
    {"ExecutionStateRoot", 32},
    {"PayloadRoot", 32},
    {"ValidatorSetRoot", 32},
    {"accept", 1},
}};

inline constexpr std::array<Slot, 15> kCertHeader{{
    {"Version", 2},
    {"Type", 1},
    {"Tier", 1},
    {"Position.ChainID", 32},
    {"Position.Height", 8},
    {"Position.Round", 4},
    {"Position.BlockID", 32},
    {"Position.ParentID", 32},
    {"Position.CanonicalID", 32},
    {"Position.ParentCanonicalID", 32},
    {"Position.ExecutionStateRoot", 32},
    {"Position.PayloadRoot", 32},
    {"Position.ValidatorSetRoot", 32},
    {"Threshold", 4},
    {"vote count", 4},
}};

// A vote record's fixed part; the signature of the length it states follows.
inline constexpr std::array<Slot, 3> kVoteRecord{{
    {"NodeID", 20},
    {"accept", 1},
    {"signature length", 4},
}};

// The offset of the field `name` of `table`; a name the table lacks does not compile where a
// constant is needed.
template <std::size_t N>
constexpr std::size_t OffsetOf(const std::array<Slot, N>& table, std::string_view name) {
  std::size_t at = 0;
  for (const Slot& slot : table) {
    if (slot.name == name) return at;
    at += slot.size;
  }
  throw "no such field";
}

template <std::size_t N>
constexpr std::size_t SizeOf(const std::array<Slot, N>& table) {
  std::size_t size = 0;
  for (const Slot& slot : table) size += slot.size;
  return size;
}

static_assert(SizeOf(kVoteMessage) == qor::chain::kCanonicalVoteMessageSize);
static_assert(SizeOf(kCertHeader) == qor::chain::qcHeaderSize);
static_assert(SizeOf(kVoteRecord) == qor::chain::qcVoteFixed);

inline constexpr std::size_t kMessageRound = OffsetOf(kVoteMessage, "Round");
inline constexpr std::size_t kMessageAccept = OffsetOf(kVoteMessage, "accept");
inline constexpr std::size_t kHeaderVoteCount = OffsetOf(kCertHeader, "vote count");
inline constexpr std::size_t kRecordAccept = OffsetOf(kVoteRecord, "accept");
inline constexpr std::size_t kRecordLength = OffsetOf(kVoteRecord, "signature length");
static_assert(kMessageRound == 61 && kMessageAccept == 225 && kHeaderVoteCount == 276 &&
              kRecordAccept == 20 && kRecordLength == 21);

}  // namespace pellar::layouts
