// Fixed-size identifiers: ID (32 bytes: chains, blocks, parents, roots), NodeID (20 bytes: a
// validator) and ShortID (20 bytes: what text parsing yields). All are plain values, compared by
// content; node IDs order as unsigned byte strings, byte 0 first.
//
// A node ID's text form is "NodeID-" followed by the cb58 text of its 20 bytes; its JSON form is
// that text in double quotes. Parsing reports the cb58 and length errors of its parts. The text
// forms and parsing rest on SHA-256: a libcrypto without it, a broken installation rather than a
// bad input, aborts the process (qor/crypto/hash/hash.h).
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

#include "qor/common/bytes.h"
#include "qor/common/export.h"
#include "qor/errors/error.h"

namespace qor::ids {

QOR_EXPORT extern const errors::Sentinel errShortNodeID;
QOR_EXPORT extern const errors::Sentinel errMissingQuotes;
QOR_EXPORT extern const errors::Sentinel ErrMissingPrefix;

inline constexpr std::string_view kNodeIDPrefix = "NodeID-";

struct ID {
  std::array<std::uint8_t, 32> bytes{};
  friend constexpr auto operator<=>(const ID&, const ID&) = default;
};

struct ShortID {
  std::array<std::uint8_t, 20> bytes{};
  friend constexpr auto operator<=>(const ShortID&, const ShortID&) = default;
};

struct QOR_EXPORT NodeID {
  std::array<std::uint8_t, 20> bytes{};
  friend constexpr auto operator<=>(const NodeID&, const NodeID&) = default;

  // "NodeID-" followed by the cb58 text of the 20 bytes.
  std::string String() const;

  // A fresh copy of the 20 bytes.
  qor::Bytes Bytes() const;

  // String() in double quotes; never fails.
  qor::Bytes MarshalJSON() const;

  // String() without quotes; never fails.
  qor::Bytes MarshalText() const;

  // Parses the quoted text form. "null" succeeds and changes nothing. An input of 9 bytes or
  // fewer fails with "insufficient NodeID length: expected to be > 9" (wrapping errShortNodeID)
  // and one not enclosed in double quotes with errMissingQuotes; both leave the node ID as it was.
  // Any failure to parse the text between the quotes (NodeIDFromString) sets it to EmptyNodeID.
  [[nodiscard]] errors::Status UnmarshalJSON(ByteView b);

  // Exactly UnmarshalJSON: the text form is expected in double quotes here too.
  [[nodiscard]] errors::Status UnmarshalText(ByteView text);
};

inline constexpr ID Empty{};
inline constexpr NodeID EmptyNodeID{};

// `bytes` as a ShortID; a length other than 20 fails wrapping hash::ErrInvalidHashLen.
[[nodiscard]] QOR_EXPORT errors::Result<ShortID> ToShortID(ByteView bytes);

// The ShortID whose cb58 text is `id_str`; cb58 errors pass through unchanged.
[[nodiscard]] QOR_EXPORT errors::Result<ShortID> ShortFromString(std::string_view id_str);

// ShortFromString of what follows `prefix` in `id_str`. Without the prefix it fails with
// "ID: <id_str> is missing the prefix: <prefix>", "ID: %s %w: %s" wrapping ErrMissingPrefix.
[[nodiscard]] QOR_EXPORT errors::Result<ShortID> ShortFromPrefixedString(std::string_view id_str,
                                                                         std::string_view prefix);

// The node ID whose text form is `node_id_str`.
[[nodiscard]] QOR_EXPORT errors::Result<NodeID> NodeIDFromString(std::string_view node_id_str);

}  // namespace qor::ids
