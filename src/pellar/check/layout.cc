#include "pellar/check/layout.h"

#include <array>

#include "qor/consensus/engine/chain/cert.h"
#include "qor/consensus/engine/chain/cert_codec.h"

namespace pellar::check {

namespace {

struct Slot {
  std::string_view name;
  std::size_t size;
};

constexpr std::array<Slot, 12> kMessage{{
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

constexpr std::array<Slot, 15> kHeader{{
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

template <std::size_t N>
std::optional<Field> InTable(const std::array<Slot, N>& table, std::size_t offset) {
  std::size_t first = 0;
  for (const Slot& slot : table) {
    if (offset < first + slot.size)
      return Field{std::string(slot.name), first, first + slot.size - 1};
    first += slot.size;
  }
  return std::nullopt;
}

std::uint32_t BigEndian32(qor::ByteView b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) << 24 | static_cast<std::uint32_t>(b[at + 1]) << 16 |
         static_cast<std::uint32_t>(b[at + 2]) << 8 | b[at + 3];
}

std::optional<Field> InCertificate(qor::ByteView bytes, std::size_t offset) {
  using qor::chain::qcHeaderSize;
  if (offset >= bytes.size()) return std::nullopt;
  if (offset < qcHeaderSize) return InTable(kHeader, offset);
  const std::uint32_t count = BigEndian32(bytes, qcHeaderSize - 4);
  std::size_t at = qcHeaderSize;
  for (std::uint32_t i = 0; i < count && at + qor::chain::qcVoteFixed <= bytes.size(); ++i) {
    const std::string vote = "vote " + std::to_string(i) + " ";
    const std::size_t length = BigEndian32(bytes, at + 21);
    if (offset < at + 20) return Field{vote + "NodeID", at, at + 19};
    if (offset == at + 20) return Field{vote + "accept", at + 20, at + 20};
    if (offset < at + 25) return Field{vote + "signature length", at + 21, at + 24};
    if (offset < at + 25 + length) return Field{vote + "signature", at + 25, at + 24 + length};
    at += qor::chain::qcVoteFixed + length;
  }
  return std::nullopt;
}

std::optional<Field> InEntries(std::string_view entry, std::size_t size, qor::ByteView bytes,
                               std::size_t offset) {
  if (offset >= bytes.size()) return std::nullopt;
  const std::size_t i = offset / size;
  return Field{std::string(entry) + " " + std::to_string(i), i * size, i * size + size - 1};
}

}  // namespace

Layout LayoutOf(std::string_view key) {
  if (key == "message") return Layout::kVoteMessage;
  if (key == "wire") return Layout::kCertificate;
  if (key == "nodes") return Layout::kNodeIds;
  if (key == "pubkeys") return Layout::kPublicKeys;
  return Layout::kNone;
}

std::optional<Field> FieldAt(Layout layout, qor::ByteView bytes, std::size_t offset) {
  switch (layout) {
    case Layout::kNone:
      return std::nullopt;
    case Layout::kVoteMessage:
      static_assert(qor::chain::kCanonicalVoteMessageSize == 226);
      return offset < bytes.size() ? InTable(kMessage, offset) : std::nullopt;
    case Layout::kCertificate:
      return InCertificate(bytes, offset);
    case Layout::kNodeIds:
      return InEntries("node", 20, bytes, offset);
    case Layout::kPublicKeys:
      return InEntries("public key", 48, bytes, offset);
  }
  return std::nullopt;
}

std::string Span(const Field& field) {
  if (field.first == field.last) return "byte " + std::to_string(field.first);
  return "bytes " + std::to_string(field.first) + " to " + std::to_string(field.last);
}

}  // namespace pellar::check
