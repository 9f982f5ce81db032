/*
 * Converts keys, signatures and message hashes between byte strings and handles, and signs and
 * verifies one message at a time, with blst doing the curve arithmetic. Operations on a handle
 * fetch its blst value through Access::Get, where null marks an absent handle, work on local
 * points and wrap the result again through Access. Points are validated while being decoded from
 * bytes, so signing and encoding do not repeat those checks. Signing and verifying share one
 * domain tag, and must keep doing so to agree.
 */
#include "qor/crypto/bls/bls.h"

#include <blst.h>

#include <string_view>

#include "qor/crypto/bls/bls_internal.h"
#include "qor/crypto/secret/secret.h"

namespace qor::bls {

// The extern declarations in bls.h give these sentinels external linkage; without them, constexpr
// at namespace scope would keep each one private to this translation unit.
constexpr errors::Sentinel ErrFailedSecretKeyDeserialize{"couldn't deserialize secret key"};
constexpr errors::Sentinel ErrFailedSignatureDecompress{"couldn't decompress signature"};
constexpr errors::Sentinel ErrInvalidSignature{"invalid signature"};
constexpr errors::Sentinel ErrPublicKeyLength{"invalid public key length"};
constexpr errors::Sentinel ErrPublicKeyEncoding{"couldn't decompress public key: bad encoding"};
constexpr errors::Sentinel ErrPublicKeyNotOnCurve{
    "couldn't decompress public key: point not on curve"};
constexpr errors::Sentinel ErrPublicKeyInfinity{"invalid public key: point at infinity"};
constexpr errors::Sentinel ErrPublicKeyNotInGroup{
    "invalid public key: point not in the G1 subgroup"};

namespace {

constexpr std::string_view kDst = dstSignature;

// blst takes the tag as unsigned bytes plus a length. Callers pass kDst.size(), which is 43, so
// the array's terminating zero stays out of the hash.
const byte* Dst() { return reinterpret_cast<const byte*>(kDst.data()); }

// The signature of the hashed message `hash` under `scalar`.
Signature SignPoint(const blst_scalar& scalar, const blst_p2& hash) {
  blst_p2_affine point;
  // The null first argument skips blst's serialized output; only the affine point is needed for
  // the handle.
  blst_sign_pk2_in_g1(nullptr, &point, &hash, &scalar);
  return Access::Make(point);
}

}  // namespace

// Sign and HashMessage both hash through here. The tag and the empty augmentation must match what
// Verify passes to blst, or signatures made here stop verifying.
blst_p2 HashToG2(ByteView msg) {
  blst_p2 hash;
  blst_hash_to_g2(&hash, msg.data(), msg.size(), Dst(), kDst.size(), nullptr, 0);
  return hash;
}

bls::PublicKey SecretKey::PublicKey() const {
  const blst_scalar* scalar = Access::Get(*this);
  if (scalar == nullptr) return {};
  blst_p1_affine point;
  blst_sk_to_pk2_in_g1(nullptr, &point, scalar);
  return Access::Make(point);
}

errors::Result<Signature> SecretKey::Sign(ByteView msg) const {
  const blst_scalar* scalar = Access::Get(*this);
  if (scalar == nullptr) return std::unexpected(errors::Error::Plain("nil secret key"));
  return SignPoint(*scalar, HashToG2(msg));
}

errors::Result<SecretKey> SecretKeyFromSeed(ByteView seed) {
  // blst_keygen returns no status, so a short seed has to be refused before the call.
  if (seed.size() < kMinSeedLen) {
    return std::unexpected(errors::Error::Plain("seed must be at least 32 bytes"));
  }
  auto value = Access::NewSecret();
  blst_keygen(&value->scalar, seed.data(), seed.size(), nullptr, 0);
  return Access::Make(std::move(value));
}

errors::Result<SecretKey> SecretKeyFromBytes(ByteView sk_bytes) {
  // blst_scalar_from_bendian takes no length and reads 32 bytes, so this test must come first; 31
  // or 33 bytes are refused, not padded or cut.
  if (sk_bytes.size() != kSecretKeyLen) {
    return std::unexpected(errors::Error(ErrFailedSecretKeyDeserialize));
  }
  auto value = Access::NewSecret();
  bool valid = false;
  secret::Do([&] {
    blst_scalar_from_bendian(&value->scalar, sk_bytes.data());
    valid = blst_sk_check(&value->scalar);  // 0 < value < r; zero bytes fail here
  });
  if (!valid) return std::unexpected(errors::Error(ErrFailedSecretKeyDeserialize));
  return Access::Make(std::move(value));
}

Bytes SecretKeyToBytes(const SecretKey& sk) {
  const blst_scalar* scalar = Access::Get(sk);
  if (scalar == nullptr) return {};
  Bytes out(kSecretKeyLen);
  blst_bendian_from_scalar(out.data(), scalar);
  return out;
}

PublicKey PublicFromSecretKey(const SecretKey& sk) { return sk.PublicKey(); }

Signature Sign(const SecretKey& sk, ByteView msg) { return sk.Sign(msg).value_or(Signature{}); }

MessageHash HashMessage(ByteView msg) {
  const blst_p2 hash = HashToG2(msg);
  blst_p2_affine point;
  // The handle keeps the affine form, which SignHashed lifts back to projective coordinates
  // because blst signs from those. The group element is unchanged, so both signing routes give the
  // same signature.
  blst_p2_to_affine(&point, &hash);
  return Access::MakeHash(point);
}

Signature SignHashed(const SecretKey& sk, const MessageHash& hash) {
  const blst_scalar* scalar = Access::Get(sk);
  const blst_p2_affine* point = Access::Get(hash);
  if (scalar == nullptr || point == nullptr) return {};
  blst_p2 projective;
  blst_p2_from_affine(&projective, point);
  return SignPoint(*scalar, projective);
}

Bytes PublicKeyToCompressedBytes(const PublicKey& pk) {
  const blst_p1_affine* point = Access::Get(pk);
  if (point == nullptr) return {};
  Bytes out(kPublicKeyLen);
  blst_p1_affine_compress(out.data(), point);
  return out;
}

errors::Result<PublicKey> PublicKeyFromCompressedBytes(ByteView pk_bytes) {
  if (pk_bytes.size() != kPublicKeyLen) {
    return std::unexpected(errors::Errorf("%w: expected %d bytes but got %d", ErrPublicKeyLength,
                                          kPublicKeyLen, pk_bytes.size()));
  }
  blst_p1_affine point;
  switch (blst_p1_uncompress(&point, pk_bytes.data())) {
    case BLST_SUCCESS:
      break;
    case BLST_POINT_NOT_ON_CURVE:
      return std::unexpected(errors::Error(ErrPublicKeyNotOnCurve));
    case BLST_POINT_NOT_IN_GROUP:
      // x = 0: the curve points (0, 2) and (0, -2), which lie outside the order-r subgroup.
      return std::unexpected(errors::Error(ErrPublicKeyNotInGroup));
    default:  // BLST_BAD_ENCODING: flags, or x not below p
      return std::unexpected(errors::Error(ErrPublicKeyEncoding));
  }
  // Infinity, encoded as 0xC0 and 47 zero bytes, decompresses successfully and belongs to the
  // subgroup, so the group check below cannot be relied on to refuse it.
  if (blst_p1_affine_is_inf(&point)) return std::unexpected(errors::Error(ErrPublicKeyInfinity));
  // Decompression proves only that the point is on the curve, which also has points outside the
  // order-r subgroup.
  if (!blst_p1_affine_in_g1(&point)) return std::unexpected(errors::Error(ErrPublicKeyNotInGroup));
  return Access::Make(point);
}

Bytes SignatureToBytes(const Signature& sig) {
  const blst_p2_affine* point = Access::Get(sig);
  if (point == nullptr) return {};
  Bytes out(kSignatureLen);
  blst_p2_affine_compress(out.data(), point);
  return out;
}

// Returns null on success, otherwise a pointer to a namespace-scope sentinel that the caller must
// not free. Use `out` only after null: a point outside the subgroup has already been written there
// when it is refused.
const errors::Sentinel* DecodeSignature(ByteView sig_bytes, blst_p2_affine& out) {
  if (sig_bytes.size() != kSignatureLen) return &ErrFailedSignatureDecompress;
  if (blst_p2_uncompress(&out, sig_bytes.data()) != BLST_SUCCESS) {
    return &ErrFailedSignatureDecompress;
  }
  if (!blst_p2_affine_in_g2(&out)) return &ErrInvalidSignature;
  return nullptr;
}

errors::Result<Signature> SignatureFromBytes(ByteView sig_bytes) {
  blst_p2_affine point;
  if (const errors::Sentinel* refusal = DecodeSignature(sig_bytes, point)) {
    return std::unexpected(errors::Error(*refusal));
  }
  return Access::Make(point);
}

bool Verify(const PublicKey& pk, const Signature& sig, ByteView msg) {
  const blst_p1_affine* pk_point = Access::Get(pk);
  const blst_p2_affine* sig_point = Access::Get(sig);
  // An infinity key pairs to one with every message hash, so together with an infinity signature
  // it would satisfy the equation for any message. The null tests stand first because the infinity
  // test reads the point.
  if (pk_point == nullptr || sig_point == nullptr || blst_p1_affine_is_inf(pk_point)) return false;
  return blst_core_verify_pk_in_g1(pk_point, sig_point, /*hash_or_encode=*/true, msg.data(),
                                   msg.size(), Dst(), kDst.size(), nullptr, 0) == BLST_SUCCESS;
}

}  // namespace qor::bls
