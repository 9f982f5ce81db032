// Internals of the bls module, not installed: the values behind the handles and the one door into
// them, signature decoding into a bare point, and the batch check with the way it starts threads,
// which tests replace.
#pragma once

#include <blst.h>
#include <string.h>  // explicit_bzero

#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <thread>

#include "qor/common/bytes.h"
#include "qor/crypto/bls/bls.h"
#include "qor/errors/error.h"

namespace qor::bls {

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

// `msg` hashed to G2 with the signing tag.
blst_p2 hashToG2(ByteView msg);

// The checks of SignatureFromBytes: null when `sigBytes` decodes, the point then in `out`;
// otherwise the sentinel it is refused with.
const errors::Sentinel* decodeSignature(ByteView sigBytes, blst_p2_affine& out);

// Starts a thread that runs `work`, or throws (std::system_error, std::bad_alloc, ...) when none
// starts.
using StartThread = std::jthread (*)(std::function<void()> work);

// std::jthread's own start.
std::jthread startThread(std::function<void()> work);

// FirstInvalidSignature over encoded signatures, its threads started by `start`.
std::size_t firstInvalidSignature(std::span<const KeyedSignatureBytes> batch, ByteView msg,
                                  unsigned maxThreads, StartThread start);

}  // namespace qor::bls
