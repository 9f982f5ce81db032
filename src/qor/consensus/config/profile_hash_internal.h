// Internals of the profile hash, not installed: the helpers that turn profile fields into its
// tuple elements.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "qor/common/bytes.h"
#include "qor/consensus/config/pq_mode.h"

namespace qor::config {

// Tuple elements: integers big-endian, lists one byte per element in the order given.
Bytes u32BEProfile(std::uint32_t v);
Bytes u16BEProfile(std::uint16_t v);
Bytes backendsToBytes(std::span<const ProofBackendID> backends);
Bytes formatsToBytes(std::span<const ProofFormatID> formats);

}  // namespace qor::config
