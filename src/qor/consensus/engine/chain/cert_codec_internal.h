// Internals of the certificate codec, not installed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "qor/errors/error.h"

namespace qor::chain {

// The two 32-bit length fields, refused with ErrQCTooLarge when the value does not fit.
// MarshalBinary writes what they return; they are declared here so that tests can reach the
// refusal without building a certificate of 4 GiB.
[[nodiscard]] errors::Result<std::uint32_t> QCVoteCountField(std::size_t count);
[[nodiscard]] errors::Result<std::uint32_t> QCSignatureLengthField(std::size_t vote,
                                                                   std::size_t length);

}  // namespace qor::chain
