// BLS decoders: whatever decodes encodes back to the same bytes. The input is also cut into a
// public key (48 bytes), a signature (96 bytes) and a message (the rest), and Verify runs on what
// decodes; a signature that verifies must re-verify from its own encoding.
#include "qor/crypto/bls/bls.h"

#include <algorithm>

#include "check.h"

using pellar::fuzz::Check;
namespace bls = qor::bls;

namespace {

bool Same(const qor::Bytes& encoded, qor::ByteView input) {
  return std::equal(encoded.begin(), encoded.end(), input.begin(), input.end());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const qor::ByteView input(data, size);
  if (const auto sk = bls::SecretKeyFromBytes(input)) {
    Check(Same(bls::SecretKeyToBytes(*sk), input), "SecretKeyFromBytes: encodes back");
  }
  if (const auto pk = bls::PublicKeyFromCompressedBytes(input)) {
    Check(Same(bls::PublicKeyToCompressedBytes(*pk), input),
          "PublicKeyFromCompressedBytes: encodes back");
  }
  if (const auto sig = bls::SignatureFromBytes(input)) {
    Check(Same(bls::SignatureToBytes(*sig), input), "SignatureFromBytes: encodes back");
  }

  if (size < bls::kPublicKeyLen + bls::kSignatureLen) return 0;
  const auto pk = bls::PublicKeyFromCompressedBytes(input.first(bls::kPublicKeyLen));
  const auto sig = bls::SignatureFromBytes(input.subspan(bls::kPublicKeyLen, bls::kSignatureLen));
  const qor::ByteView msg = input.subspan(bls::kPublicKeyLen + bls::kSignatureLen);
  if (pk && sig && bls::Verify(*pk, *sig, msg)) {
    const auto again = bls::SignatureFromBytes(bls::SignatureToBytes(*sig));
    Check(again && bls::Verify(*pk, *again, msg), "Verify: a verified signature re-verifies");
  }
  return 0;
}
