// Names the field of a corpus byte string that holds a given byte, so that a difference can be
// reported in the engine's words ("Round (bytes 61 to 64)") rather than as an offset alone.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "qor/common/bytes.h"

namespace pellar::check {

// How the bytes of a hex key are laid out.
enum class Layout {
  kNone,         // no inner fields
  kVoteMessage,  // the 226-byte canonical vote message
  kCertificate,  // a quorum certificate's encoding: the 280-byte header, then the vote records
  kNodeIds,      // node IDs of 20 bytes each, one after another
  kPublicKeys,   // compressed public keys of 48 bytes each, one after another
};

// The layout of the hex key `key` ("message", "wire", "nodes", "pubkeys"; kNone for the rest).
Layout LayoutOf(std::string_view key);

struct Field {
  std::string name;         // "Round", "vote 0 signature length", "node 2"
  std::size_t first, last;  // its bytes, inclusive
};

// The field of `layout` that holds byte `offset` of `bytes`. Vote records are found by walking
// `bytes` themselves (the canonical encoding), reading the vote count and each signature length;
// nullopt when `offset` is past the end of `bytes` or `layout` is kNone.
std::optional<Field> FieldAt(Layout layout, qor::ByteView bytes, std::size_t offset);

// "bytes 61 to 64", or "byte 20" for a field of one byte.
std::string Span(const Field& field);

}  // namespace pellar::check
