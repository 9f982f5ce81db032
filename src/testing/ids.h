// Test support only: identifiers with recognisable bytes.
#pragma once

#include <cstdint>

#include "qor/ids/id.h"

namespace qor::testing {

// The ID whose 32 bytes are all `b`.
inline ids::ID Filled(std::uint8_t b) {
  ids::ID id;
  id.bytes.fill(b);
  return id;
}

// The node ID with `first` in byte 0, `last` in byte 19 and zeros between: ordered by `first`,
// then by `last`.
inline ids::NodeID Node(std::uint8_t first, std::uint8_t last = 0) {
  ids::NodeID n;
  n.bytes.front() = first;
  n.bytes.back() = last;
  return n;
}

}  // namespace qor::testing
