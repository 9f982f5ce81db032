// The Keccak[512] sponge under cSHAKE256 and SHAKE256, written here for builds without OpenSSL
// (wasm32); the native build uses OpenSSL's, and its tests check this one against it.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "qor/common/bytes.h"

namespace qor::sp800185 {

// Keccak-f[1600] at rate 136 bytes over `prefix` then `x`, padded with SHAKE's domain bits when
// `shake` and cSHAKE's otherwise, squeezed into all of `out`.
using Sponge = void (*)(bool shake, ByteView prefix, ByteView x, std::span<std::uint8_t> out);

// The sponge written here.
void KeccakSponge(bool shake, ByteView prefix, ByteView x, std::span<std::uint8_t> out);

// cSHAKE256 (SHAKE256 for empty `n` and `s`) on `sponge`.
Bytes CSHAKE256On(Sponge sponge, ByteView x, std::size_t out_len, std::string_view n,
                  std::string_view s);

}  // namespace qor::sp800185
