// BLS signatures on BLS12-381, minimal-public-key form: a secret key is a scalar, a public key a
// G1 point, a signature a G2 point. Basic scheme with the ciphersuite
// "BLS_SIG_BLS12381G2_XMD:SHA-256_SSWU_RO_NUL_": every message is hashed to G2 with that tag,
// nothing prepended. All arithmetic comes from blst.
//
// Handles (SecretKey, PublicKey, Signature) are immutable and cheap to copy; copies share the
// value. A default-constructed handle is absent (null), and every operation accepts one:
// encoders give an empty byte string, PublicFromSecretKey and Sign give a null handle,
// SecretKey::Sign fails with "nil secret key", and Verify is false. A secret scalar is wiped
// from memory when the last handle holding it goes away.
//
// Encodings: a secret key is 32 bytes, the scalar big-endian; a public key is the 48-byte
// compressed G1 point and a signature the 96-byte compressed G2 point of the standard (Zcash)
// serialization, whose byte 0 carries the flags 0x80 compressed, 0x40 infinity, 0x20 sign.
//
// Every operation is a plain synchronous call, safe from any thread, also on shared handles.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include "qor/common/bytes.h"
#include "qor/common/export.h"
#include "qor/errors/error.h"

namespace qor::bls {

QOR_EXPORT extern const errors::Sentinel ErrFailedSecretKeyDeserialize;
QOR_EXPORT extern const errors::Sentinel ErrFailedSignatureDecompress;
QOR_EXPORT extern const errors::Sentinel ErrInvalidSignature;

// The refusals of PublicKeyFromCompressedBytes, one for each check, in the order they run.
QOR_EXPORT extern const errors::Sentinel ErrPublicKeyLength;
QOR_EXPORT extern const errors::Sentinel ErrPublicKeyEncoding;
QOR_EXPORT extern const errors::Sentinel ErrPublicKeyNotOnCurve;
QOR_EXPORT extern const errors::Sentinel ErrPublicKeyInfinity;
QOR_EXPORT extern const errors::Sentinel ErrPublicKeyNotInGroup;

inline constexpr std::size_t kSecretKeyLen = 32;
inline constexpr std::size_t kPublicKeyLen = 48;
inline constexpr std::size_t kSignatureLen = 96;
inline constexpr std::size_t kMinSeedLen = 32;

// The domain separation tag of every signature, 43 bytes, no terminator.
inline constexpr char dstSignature[] = "BLS_SIG_BLS12381G2_XMD:SHA-256_SSWU_RO_NUL_";

class Access;

class Signature {
 public:
  Signature() = default;
  explicit operator bool() const { return value_ != nullptr; }

 private:
  friend class Access;
  struct Value;
  std::shared_ptr<const Value> value_;
};

class PublicKey {
 public:
  PublicKey() = default;
  explicit operator bool() const { return value_ != nullptr; }

 private:
  friend class Access;
  struct Value;
  std::shared_ptr<const Value> value_;
};

// A message hashed to G2 with dstSignature, so that many signatures or checks over one message
// hash it once. Null when default-constructed.
class MessageHash {
 public:
  MessageHash() = default;
  explicit operator bool() const { return value_ != nullptr; }

 private:
  friend class Access;
  struct Value;
  std::shared_ptr<const Value> value_;
};

class QOR_EXPORT SecretKey {
 public:
  SecretKey() = default;
  explicit operator bool() const { return value_ != nullptr; }

  // SK times the G1 generator; null for an absent key.
  bls::PublicKey PublicKey() const;

  // The signature of `msg` (any length, empty included); an absent key fails with the plain
  // error "nil secret key".
  [[nodiscard]] errors::Result<Signature> Sign(ByteView msg) const;

 private:
  friend class Access;
  struct Value;
  std::shared_ptr<const Value> value_;
};

// KeyGen of the IETF BLS signature draft (v4 and later) over `seed` with an empty key_info,
// SHA-256 throughout. Deterministic. A seed shorter than 32 bytes fails with the plain error
// "seed must be at least 32 bytes"; longer seeds are used whole.
[[nodiscard]] QOR_EXPORT errors::Result<SecretKey> SecretKeyFromSeed(ByteView seed);

// The key whose big-endian encoding is `sk_bytes`, decoded in the secret scope. Anything but 32
// bytes holding a value in 1 .. r-1 fails with ErrFailedSecretKeyDeserialize.
[[nodiscard]] QOR_EXPORT errors::Result<SecretKey> SecretKeyFromBytes(ByteView sk_bytes);

// 32 bytes, big-endian, leading zeros kept.
QOR_EXPORT Bytes SecretKeyToBytes(const SecretKey& sk);

// sk.PublicKey(), and Sign's value with its error dropped: both null for an absent key.
QOR_EXPORT PublicKey PublicFromSecretKey(const SecretKey& sk);
QOR_EXPORT Signature Sign(const SecretKey& sk, ByteView msg);

// The hash of `msg` (any length) that Sign and Verify make inside.
QOR_EXPORT MessageHash HashMessage(ByteView msg);

// Sign(sk, msg) for the message `hash` was made from; null for an absent key or hash.
QOR_EXPORT Signature SignHashed(const SecretKey& sk, const MessageHash& hash);

// 48 bytes, the compressed point.
QOR_EXPORT Bytes PublicKeyToCompressedBytes(const PublicKey& pk);

// A public key from its 48-byte compressed form, refused unless it is a G1 point usable for
// verification: a length other than 48 (ErrPublicKeyLength), bad flags or an x not below p
// (ErrPublicKeyEncoding), an x with no point on the curve (ErrPublicKeyNotOnCurve), the point at
// infinity (ErrPublicKeyInfinity), a point outside the order-r subgroup, x = 0 among them
// (ErrPublicKeyNotInGroup).
[[nodiscard]] QOR_EXPORT errors::Result<PublicKey> PublicKeyFromCompressedBytes(ByteView pk_bytes);

// 96 bytes, the compressed point.
QOR_EXPORT Bytes SignatureToBytes(const Signature& sig);

// A signature from its compressed form. Checks in order: 96 bytes, then decompression (flags,
// x below p, x on the curve), both failing with ErrFailedSignatureDecompress; then the order-r
// subgroup, failing with ErrInvalidSignature. The point at infinity (0xc0, then zeros) decodes.
[[nodiscard]] QOR_EXPORT errors::Result<Signature> SignatureFromBytes(ByteView sig_bytes);

// True exactly when `sig` is a signature of `msg` under `pk`: false for any absent handle, an
// infinity public key, a signature outside the subgroup or the point at infinity.
[[nodiscard]] QOR_EXPORT bool Verify(const PublicKey& pk, const Signature& sig, ByteView msg);

// A signature and the public key it must verify under.
struct KeyedSignature {
  PublicKey key;
  Signature sig;
};

// The index of the first entry for which Verify(key, sig, msg) would be false, where `hash` is
// HashMessage(msg); batch.size() when every entry verifies. An absent hash makes every entry
// invalid.
//
// One check for the whole batch, sound without proofs of possession: fresh 64-bit scalars r_i,
// odd and so never zero, from the operating system's random source on every call, and the batch
// passes only when e(sum r_i*pk_i, H(msg)) = e(g1, sum r_i*sig_i), both sums by multi-scalar
// multiplication. A batch holding an invalid entry passes with probability below 2^-63; a valid
// batch always passes. When it fails, the first invalid entry is found by halving: the first
// half is checked alone, with the same scalars, and the search goes on in the half that fails.
// Entries that cannot verify whatever the scalars (an absent handle, an infinity key or
// signature) end the batch where they stand, before any pairing. Should the random source fail,
// every entry is checked alone, giving the same answer. The scalars leave no trace: the result
// depends only on the entries. Runs on the calling thread.
[[nodiscard]] QOR_EXPORT std::size_t FirstInvalidSignature(std::span<const KeyedSignature> batch,
                                                           const MessageHash& hash);

// A public key and the encoding of a signature that must verify under it.
struct KeyedSignatureBytes {
  PublicKey key;
  ByteView sig;
};

class Workers;

// The index of the first entry whose Sig SignatureFromBytes refuses or whose signature
// Verify(Key, sig, msg) would refuse; batch.size() when every entry verifies. The same check as
// above, on the threads of `workers` (null: the calling thread alone; see workers.h): the
// signatures are decoded by whichever thread is free while one also hashes `msg`, both sums are
// split between the threads, and the Miller loops too; one final exponentiation decides. Work too
// small to pay for a second thread stays on the calling thread. The answer does not depend on the
// threads or on the schedule.
[[nodiscard]] QOR_EXPORT std::size_t FirstInvalidSignature(
    std::span<const KeyedSignatureBytes> batch, ByteView msg, Workers* workers);

// Signatures over one message, each with the key it must verify under.
struct MessageBatch {
  ByteView msg;
  std::span<const KeyedSignatureBytes> entries;
};

// For each of `batches`, in order, what FirstInvalidSignature(batch.entries, batch.msg, workers)
// answers, found together: each message is hashed once, every signature gets its own scalar, and
// one equation, prod_b e(sum r_i*pk_i, H(msg_b)) = e(g1, sum r_i*sig_i) over the entries of every
// batch, with one final exponentiation, stands for them all (for as many batches as make up some
// thousands of signatures at a time, which bounds the memory a call takes). When it fails, the
// failing batches are found by halving the set of batches, and the first invalid entry of each as
// above; a batch holding an invalid entry is never reported valid unless its scalars cancel its
// error, which happens with probability below 2^-63.
[[nodiscard]] QOR_EXPORT std::vector<std::size_t> FirstInvalidSignatures(
    std::span<const MessageBatch> batches, Workers* workers);

}  // namespace qor::bls
