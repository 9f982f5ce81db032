/*
 * Maps a byte offset within a binary value to the named field that holds it. LayoutOf picks a
 * layout from the key, FieldAt resolves the offset through a slot table, a walk over vote records
 * or equal-sized entries, and Span words the resulting range. Offsets count from zero, a field's
 * last byte is inclusive, and nullopt means that no field was found.
 */
#include "pellar/check/layout.h"

#include <array>

#include "pellar/layouts.h"

namespace pellar::check {

namespace {

using layouts::Slot;

// Slots lie back to back, so starts are running sums: with sizes 4 and 8, offset 5 falls in the
// second slot, bytes 4 to 11.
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
  using qor::chain::qcHeaderSize, qor::chain::qcVoteFixed;
  if (offset >= bytes.size()) return std::nullopt;
  if (offset < qcHeaderSize) return InTable(layouts::kCertHeader, offset);
  // Reading the count needs no further length check: offset is at least qcHeaderSize and below
  // bytes.size(), so the whole header is present.
  const std::uint32_t count = BigEndian32(bytes, layouts::kHeaderVoteCount);
  std::size_t at = qcHeaderSize;
  // Records vary in length, so each start depends on the lengths before it; the size test stops
  // the walk before a truncated fixed part is read.
  for (std::uint32_t i = 0; i < count && at + qcVoteFixed <= bytes.size(); ++i) {
    const std::size_t length = BigEndian32(bytes, at + layouts::kRecordLength);
    if (offset < at + qcVoteFixed) {
      Field field = *InTable(layouts::kVoteRecord, offset - at);
      field.name = "vote " + std::to_string(i) + " " + field.name;
      field.first += at;
      field.last += at;
      return field;
    }
    if (offset < at + qcVoteFixed + length) {
      return Field{"vote " + std::to_string(i) + " signature", at + qcVoteFixed,
                   at + qcVoteFixed + length - 1};
    }
    at += qcVoteFixed + length;
  }
  return std::nullopt;
}

// The range is that of a whole entry, even when bytes ends inside it: size 20 and offset 25 give
// entry 1, bytes 20 to 39.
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
      return offset < bytes.size() ? InTable(layouts::kVoteMessage, offset) : std::nullopt;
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
