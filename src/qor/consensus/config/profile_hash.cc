/*
 * Turns profile fields into the byte strings that ComputeHash feeds to TupleHash256; lists are
 * copied as they come, so sorting them is the caller's work.
 */
#include "qor/consensus/config/profile_hash_internal.h"

namespace qor::config {

Bytes u32BEProfile(std::uint32_t v) {
  Bytes out;
  AppendBigEndian(out, v);
  return out;
}

Bytes u16BEProfile(std::uint16_t v) {
  Bytes out;
  AppendBigEndian(out, v);
  return out;
}

Bytes backendsToBytes(std::span<const ProofBackendID> backends) {
  return Bytes(backends.begin(), backends.end());
}

Bytes formatsToBytes(std::span<const ProofFormatID> formats) {
  return Bytes(formats.begin(), formats.end());
}

}  // namespace qor::config
