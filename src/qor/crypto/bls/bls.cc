#include "qor/crypto/bls/bls.h"

#include <blst.h>
#include <blst_aux.h>
#include <string.h>  // explicit_bzero
#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string_view>
#include <vector>

#include "qor/crypto/secret/secret.h"

namespace qor::bls {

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

struct SecretKey::Value {
  blst_scalar scalar;

  Value() = default;
  Value(const Value&) = delete;
  Value& operator=(const Value&) = delete;
  ~Value() { explicit_bzero(&scalar, sizeof scalar); }
};

struct PublicKey::Value {
  blst_p1_affine point;
};

struct Signature::Value {
  blst_p2_affine point;
};

struct MessageHash::Value {
  blst_p2_affine point;
};

// Builds handles around values and reads them back; the one door into the handles' insides.
class Access {
 public:
  static std::shared_ptr<SecretKey::Value> NewSecret() {
    return std::make_shared<SecretKey::Value>();
  }
  static SecretKey Make(std::shared_ptr<const SecretKey::Value> v) {
    SecretKey sk;
    sk.value_ = std::move(v);
    return sk;
  }
  static PublicKey Make(const blst_p1_affine& point) {
    PublicKey pk;
    pk.value_ = std::make_shared<const PublicKey::Value>(PublicKey::Value{point});
    return pk;
  }
  static Signature Make(const blst_p2_affine& point) {
    Signature sig;
    sig.value_ = std::make_shared<const Signature::Value>(Signature::Value{point});
    return sig;
  }
  static MessageHash MakeHash(const blst_p2_affine& point) {
    MessageHash hash;
    hash.value_ = std::make_shared<const MessageHash::Value>(MessageHash::Value{point});
    return hash;
  }
  static const blst_p2_affine* Get(const MessageHash& hash) {
    return hash.value_ ? &hash.value_->point : nullptr;
  }
  static const blst_scalar* Get(const SecretKey& sk) {
    return sk.value_ ? &sk.value_->scalar : nullptr;
  }
  static const blst_p1_affine* Get(const PublicKey& pk) {
    return pk.value_ ? &pk.value_->point : nullptr;
  }
  static const blst_p2_affine* Get(const Signature& sig) {
    return sig.value_ ? &sig.value_->point : nullptr;
  }
};

namespace {

constexpr std::string_view kDst = dstSignature;

const byte* Dst() { return reinterpret_cast<const byte*>(kDst.data()); }

// `msg` hashed to G2 with the signing tag.
blst_p2 hashToG2(ByteView msg) {
  blst_p2 hash;
  blst_hash_to_g2(&hash, msg.data(), msg.size(), Dst(), kDst.size(), nullptr, 0);
  return hash;
}

// The signature of the hashed message `hash` under `scalar`.
Signature signPoint(const blst_scalar& scalar, const blst_p2& hash) {
  blst_p2_affine point;
  blst_sign_pk2_in_g1(nullptr, &point, &hash, &scalar);
  return Access::Make(point);
}

}  // namespace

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
  return signPoint(*scalar, hashToG2(msg));
}

errors::Result<SecretKey> SecretKeyFromSeed(ByteView seed) {
  if (seed.size() < MinSeedLen) {
    return std::unexpected(errors::Error::Plain("seed must be at least 32 bytes"));
  }
  auto value = Access::NewSecret();
  blst_keygen(&value->scalar, seed.data(), seed.size(), nullptr, 0);
  return Access::Make(std::move(value));
}

errors::Result<SecretKey> SecretKeyFromBytes(ByteView skBytes) {
  if (skBytes.size() != SecretKeyLen) {
    return std::unexpected(errors::Error(ErrFailedSecretKeyDeserialize));
  }
  auto value = Access::NewSecret();
  bool valid = false;
  secret::Do([&] {
    blst_scalar_from_bendian(&value->scalar, skBytes.data());
    valid = blst_sk_check(&value->scalar);  // 0 < value < r; zero bytes fail here
  });
  if (!valid) return std::unexpected(errors::Error(ErrFailedSecretKeyDeserialize));
  return Access::Make(std::move(value));
}

Bytes SecretKeyToBytes(const SecretKey& sk) {
  const blst_scalar* scalar = Access::Get(sk);
  if (scalar == nullptr) return {};
  Bytes out(SecretKeyLen);
  blst_bendian_from_scalar(out.data(), scalar);
  return out;
}

PublicKey PublicFromSecretKey(const SecretKey& sk) { return sk.PublicKey(); }

Signature Sign(const SecretKey& sk, ByteView msg) { return sk.Sign(msg).value_or(Signature{}); }

MessageHash HashMessage(ByteView msg) {
  const blst_p2 hash = hashToG2(msg);
  blst_p2_affine point;
  blst_p2_to_affine(&point, &hash);
  return Access::MakeHash(point);
}

Signature SignHashed(const SecretKey& sk, const MessageHash& hash) {
  const blst_scalar* scalar = Access::Get(sk);
  const blst_p2_affine* point = Access::Get(hash);
  if (scalar == nullptr || point == nullptr) return {};
  blst_p2 projective;
  blst_p2_from_affine(&projective, point);
  return signPoint(*scalar, projective);
}

Bytes PublicKeyToCompressedBytes(const PublicKey& pk) {
  const blst_p1_affine* point = Access::Get(pk);
  if (point == nullptr) return {};
  Bytes out(PublicKeyLen);
  blst_p1_affine_compress(out.data(), point);
  return out;
}

errors::Result<PublicKey> PublicKeyFromCompressedBytes(ByteView pkBytes) {
  if (pkBytes.size() != PublicKeyLen) {
    return std::unexpected(errors::Errorf("%w: expected %d bytes but got %d", ErrPublicKeyLength,
                                          PublicKeyLen, pkBytes.size()));
  }
  blst_p1_affine point;
  switch (blst_p1_uncompress(&point, pkBytes.data())) {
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
  if (blst_p1_affine_is_inf(&point)) return std::unexpected(errors::Error(ErrPublicKeyInfinity));
  if (!blst_p1_affine_in_g1(&point)) return std::unexpected(errors::Error(ErrPublicKeyNotInGroup));
  return Access::Make(point);
}

Bytes SignatureToBytes(const Signature& sig) {
  const blst_p2_affine* point = Access::Get(sig);
  if (point == nullptr) return {};
  Bytes out(SignatureLen);
  blst_p2_affine_compress(out.data(), point);
  return out;
}

errors::Result<Signature> SignatureFromBytes(ByteView sigBytes) {
  if (sigBytes.size() != SignatureLen) {
    return std::unexpected(errors::Error(ErrFailedSignatureDecompress));
  }
  blst_p2_affine point;
  if (blst_p2_uncompress(&point, sigBytes.data()) != BLST_SUCCESS) {
    return std::unexpected(errors::Error(ErrFailedSignatureDecompress));
  }
  if (!blst_p2_affine_in_g2(&point)) return std::unexpected(errors::Error(ErrInvalidSignature));
  return Access::Make(point);
}

bool Verify(const PublicKey& pk, const Signature& sig, ByteView msg) {
  const blst_p1_affine* pkPoint = Access::Get(pk);
  const blst_p2_affine* sigPoint = Access::Get(sig);
  if (pkPoint == nullptr || sigPoint == nullptr || blst_p1_affine_is_inf(pkPoint)) return false;
  return blst_core_verify_pk_in_g1(pkPoint, sigPoint, /*hash_or_encode=*/true, msg.data(),
                                   msg.size(), Dst(), kDst.size(), nullptr, 0) == BLST_SUCCESS;
}

namespace {

constexpr std::size_t kScalarBits = 64;
constexpr std::size_t kScalarBytes = kScalarBits / 8;

// n non-zero 64-bit scalars, little-endian as blst reads them, from getrandom; false when the
// random source fails.
bool RandomScalars(std::vector<byte>& out, std::size_t n) {
  out.resize(n * kScalarBytes);
  std::size_t filled = 0;
  while (filled < out.size()) {
    const ssize_t got = getrandom(out.data() + filled, out.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    filled += static_cast<std::size_t>(got);
  }
  // A zero scalar would drop its entry from the check: draw it again.
  for (std::size_t i = 0; i < n; ++i) {
    byte* r = out.data() + i * kScalarBytes;
    while (std::all_of(r, r + kScalarBytes, [](byte b) { return b == 0; })) {
      const ssize_t got = getrandom(r, kScalarBytes, 0);
      if (got < 0 && errno != EINTR) return false;
    }
  }
  return true;
}

// The entries of one batch as points, with their scalars, checked over any range [lo, hi).
class SameMessageBatch {
 public:
  SameMessageBatch(const blst_p2_affine& hash, std::vector<blst_p1_affine> keys,
                   std::vector<blst_p2_affine> sigs, std::vector<byte> scalars)
      : hash_(hash), keys_(std::move(keys)), sigs_(std::move(sigs)), scalars_(std::move(scalars)) {
    // Pippenger's window, and so its scratch, grows with the number of points: room for the
    // whole batch serves every part of it.
    const std::size_t bytes = std::max(blst_p1s_mult_pippenger_scratch_sizeof(keys_.size()),
                                       blst_p2s_mult_pippenger_scratch_sizeof(keys_.size()));
    scratch_.resize((bytes + sizeof(limb_t) - 1) / sizeof(limb_t));
  }

  // e(sum r_i*pk_i, H) = e(g1, sum r_i*sig_i) over entries lo to hi - 1. A single entry is
  // checked exactly, as Verify does: e(pk, H) = e(g1, sig).
  bool Holds(std::size_t lo, std::size_t hi) {
    blst_p1_affine key;
    blst_p2_affine sig;
    if (hi - lo == 1) {
      key = keys_[lo];
      sig = sigs_[lo];
    } else {
      // Contiguous arrays: a null second pointer tells blst to step through the first.
      // Pippenger needs at least two points.
      const blst_p1_affine* keyPoints[] = {&keys_[lo], nullptr};
      const blst_p2_affine* sigPoints[] = {&sigs_[lo], nullptr};
      const byte* scalars[] = {&scalars_[lo * kScalarBytes], nullptr};
      blst_p1 keySum;
      blst_p2 sigSum;
      blst_p1s_mult_pippenger(&keySum, keyPoints, hi - lo, scalars, kScalarBits, scratch_.data());
      blst_p2s_mult_pippenger(&sigSum, sigPoints, hi - lo, scalars, kScalarBits, scratch_.data());
      blst_p1_to_affine(&key, &keySum);
      blst_p2_to_affine(&sig, &sigSum);
    }
    // e(O, H) = e(g1, O) = 1; the pairing is not asked about the point at infinity.
    const bool keyInf = blst_p1_affine_is_inf(&key);
    const bool sigInf = blst_p2_affine_is_inf(&sig);
    if (keyInf || sigInf) return keyInf && sigInf;
    blst_fp12 lhs, rhs;
    blst_miller_loop(&lhs, &hash_, &key);
    blst_miller_loop(&rhs, &sig, blst_p1_affine_generator());
    return blst_fp12_finalverify(&lhs, &rhs);
  }

 private:
  blst_p2_affine hash_;
  std::vector<blst_p1_affine> keys_;
  std::vector<blst_p2_affine> sigs_;
  std::vector<byte> scalars_;
  std::vector<limb_t> scratch_;
};

}  // namespace

std::size_t FirstInvalidSignature(std::span<const KeyedSignature> batch, const MessageHash& hash) {
  const blst_p2_affine* hashPoint = Access::Get(hash);
  if (hashPoint == nullptr) return 0;
  std::vector<blst_p1_affine> keys;
  std::vector<blst_p2_affine> sigs;
  keys.reserve(batch.size());
  sigs.reserve(batch.size());
  for (const KeyedSignature& entry : batch) {
    const blst_p1_affine* key = Access::Get(entry.Key);
    const blst_p2_affine* sig = Access::Get(entry.Sig);
    // Verify refuses these whatever the message: no need to weigh the entries after them.
    if (key == nullptr || sig == nullptr || blst_p1_affine_is_inf(key) ||
        blst_p2_affine_is_inf(sig)) {
      break;
    }
    keys.push_back(*key);
    sigs.push_back(*sig);
  }
  const std::size_t n = keys.size();
  if (n == 0) return 0;

  std::vector<byte> scalars;
  const bool random = RandomScalars(scalars, n);
  SameMessageBatch check(*hashPoint, std::move(keys), std::move(sigs), std::move(scalars));
  if (!random) {
    for (std::size_t i = 0; i < n; ++i) {
      if (!check.Holds(i, i + 1)) return i;
    }
    return n;
  }
  if (check.Holds(0, n)) return n;
  // Entries lo to hi - 1 hold the first invalid one.
  std::size_t lo = 0, hi = n;
  while (hi - lo > 1) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (check.Holds(lo, mid)) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return lo;
}

}  // namespace qor::bls
