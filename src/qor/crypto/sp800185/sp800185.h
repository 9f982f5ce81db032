// cSHAKE256 and TupleHash256 of NIST SP 800-185 over the Keccak sponge of OpenSSL libcrypto (the
// library's own where there is no OpenSSL, on wasm32), and the standard's integer and string
// encodings.
//
// cSHAKE256(X, L, N, S) is Keccak[512] with cSHAKE's padding over bytepad(encode_string(N) ||
// encode_string(S), 136) || X, or SHAKE256(X, L) when N and S are both empty.
// TupleHash256(tuple, L, S) is cSHAKE256(encode_string(e1) || ... || encode_string(en) ||
// right_encode(L), L, "TupleHash", S). Lengths are in bytes here; the encodings carry bits.
//
// The hashes have no error result: over valid inputs they cannot fail, and the profile hash built
// on them is specified as infallible. The one way they can fail is a libcrypto without Keccak
// (no default provider, or out of memory), a broken installation rather than a bad input, which no
// caller could work around; then they write "qor: libcrypto has no usable Keccak" to standard
// error and abort the process (SIGABRT).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "qor/common/bytes.h"
#include "qor/common/export.h"

namespace qor::sp800185 {

// left_encode(x): the byte n, then x big-endian in n bytes, n minimal and at least 1.
QOR_EXPORT Bytes leftEncodeSP800185Profile(std::uint64_t x);

// right_encode(x): x big-endian in n bytes, then the byte n.
QOR_EXPORT Bytes rightEncodeSP800185Profile(std::uint64_t x);

// encode_string(s): left_encode of the bit length of s, then s. The empty string is 01 00.
QOR_EXPORT Bytes encodeStringSP800185Profile(ByteView s);

// cSHAKE256 with function name `n` and customisation `s`, squeezing `out_len` bytes.
QOR_EXPORT Bytes CSHAKE256(ByteView x, std::size_t out_len, std::string_view n, std::string_view s);

// The message TupleHash absorbs: each element as encode_string, then right_encode(8 * out_len).
QOR_EXPORT Bytes TupleHashMessage(std::span<const Bytes> tuple, std::size_t out_len);

// TupleHash256 of `tuple` with customisation `s`, `out_len` bytes long.
QOR_EXPORT Bytes TupleHash256(std::span<const Bytes> tuple, std::size_t out_len,
                              std::string_view s);

}  // namespace qor::sp800185
