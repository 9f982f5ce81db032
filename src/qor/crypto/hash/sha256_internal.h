// SHA-256 written here, for builds without OpenSSL (wasm32); the native build hashes with
// OpenSSL and its tests check this one against it.
#pragma once

#include "qor/common/bytes.h"
#include "qor/crypto/hash/hash.h"

namespace qor::hash {

// The SHA-256 digest of `buf`.
Hash256 SHA256(ByteView buf);

}  // namespace qor::hash
