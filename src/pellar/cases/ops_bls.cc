// The operations of BLS keys, signatures and their encodings: each with its keys, its body, its
// body through qor.h and its random requests (secret keys at and past the order r, bytes near
// valid points, signatures by the wrong key or over the wrong message). Their cases of the
// catalogue are in ops_bls_cases.cc.
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "pellar/cases/c_calls.h"
#include "pellar/cases/ops.h"
#include "pellar/cases/random.h"
#include "pellar/cases/request.h"
#include "qor/crypto/bls/bls.h"
#include "qor/hex/hex.h"

namespace pellar::cases::ops {

namespace {

namespace bls = qor::bls;
using qor::Bytes;
using qor::errors::Result;
using qor::hex::Encode;

constexpr std::string_view kFamily = "bls";

// The inputs that are decoded carry no length, so a seed, key or signature of the wrong size
// passes the request check and the library gives the verdict on it. The output keys below do state
// their exact size.
constexpr Key kSeed[] = {Hex("seed")};
constexpr Key kBytes[] = {Hex("bytes")};
constexpr Key kSk[] = {Hex("sk")};
constexpr Key kSkOut[] = {Hex("sk", bls::kSecretKeyLen)};
constexpr Key kPkOut[] = {Hex("pk", bls::kPublicKeyLen)};
constexpr Key kSigOut[] = {Hex("sig", bls::kSignatureLen)};
constexpr Key kSignIn[] = {Hex("message"), Hex("sk")};
constexpr Key kVerifyIn[] = {Hex("message"), Hex("pk"), Hex("sig")};
constexpr Key kValid[] = {Of("valid", Kind::kBool)};
// Lists need a fixed item width, so unlike a single key in kVerifyIn, a batch entry of the wrong
// length cannot be expressed.
constexpr Key kBatchIn[] = {Hex("message"), List("pks", bls::kPublicKeyLen),
                            List("sigs", bls::kSignatureLen)};
constexpr Key kFirstInvalid[] = {Of("first_invalid", Kind::kU32)};

constexpr std::array kSecretKeySentinels{&bls::ErrFailedSecretKeyDeserialize};
constexpr std::array kPublicKeySentinels{&bls::ErrPublicKeyLength, &bls::ErrPublicKeyEncoding,
                                         &bls::ErrPublicKeyNotOnCurve, &bls::ErrPublicKeyInfinity,
                                         &bls::ErrPublicKeyNotInGroup};
constexpr std::array kSignatureSentinels{&bls::ErrFailedSignatureDecompress,
                                         &bls::ErrInvalidSignature};

Row SkRow(const bls::SecretKey& sk) { return Row{{"sk", Encode(bls::SecretKeyToBytes(sk))}}; }
Row PkRow(const bls::PublicKey& pk) {
  return Row{{"pk", Encode(bls::PublicKeyToCompressedBytes(pk))}};
}
Row SigRow(const bls::Signature& sig) { return Row{{"sig", Encode(bls::SignatureToBytes(sig))}}; }

// The secret key the request's "sk" holds, checked as qor_secret_key_from_bytes checks it.
qor_status SecretKeyThroughC(const In& in, std::uint8_t (&sk)[QOR_SECRET_KEY_SIZE],
                             qor_error* err) {
  const Bytes b = in.H("sk");
  return qor_secret_key_from_bytes(b.data(), b.size(), sk, err);
}

Result<Row> BatchVerify(const In& in) {
  const std::vector<Bytes> pks = in.Items("pks", bls::kPublicKeyLen);
  const std::vector<Bytes> sigs = in.Items("sigs", bls::kSignatureLen);
  // The request check looks at one key at a time and cannot compare the two lists. For example, 96
  // bytes of pks and 96 bytes of sigs each pass alone, yet they are two keys and one signature.
  if (pks.size() != sigs.size()) return std::unexpected(Malformed("pks and sigs differ in number"));
  std::vector<bls::KeyedSignature> batch;
  for (std::size_t i = 0; i < pks.size(); ++i) {
    // An entry that does not decode is an absent handle, which never verifies.
    batch.push_back({bls::PublicKeyFromCompressedBytes(pks[i]).value_or(bls::PublicKey{}),
                     bls::SignatureFromBytes(sigs[i]).value_or(bls::Signature{})});
  }
  // The message is hashed once, and the whole batch is checked against that one result.
  const std::size_t first = bls::FirstInvalidSignature(batch, bls::HashMessage(in.H("message")));
  return Row{{"first_invalid", std::uint64_t{first}}};
}

Result<Row> BatchVerifyThroughC(const In& in) {
  const Bytes msg = in.H("message"), pks = in.H("pks"), sigs = in.H("sigs");
  const std::size_t count = pks.size() / QOR_PUBLIC_KEY_SIZE;
  // The C call takes a single count for both arrays, so this test must come before it; with fewer
  // signatures than keys, the count would reach past the end of sigs.
  if (count != sigs.size() / QOR_SIGNATURE_SIZE)
    return std::unexpected(Malformed("pks and sigs differ in number"));
  const Holder h;
  std::size_t first = 0;
  const qor_status s = qor_batch_verify(msg.data(), msg.size(), pks.data(), sigs.data(), count,
                                        nullptr, &first, h.Get());
  if (s != QOR_OK) return h.Refusal(s);
  // The braces make the row hold the std::uint64_t alternative, the one unsigned kinds are kept
  // in, whatever type size_t is.
  return Row{{"first_invalid", std::uint64_t{first}}};
}

// A signature by a real key over a real message, and that key: as they are, over another message,
// by another signer, or either near its point.
Row RandomVerify(Random& r) {
  const Random::KeyRing& k = r.Keys();
  // The key is drawn before the position. Reordering draws anywhere in a generator changes the
  // requests that a given random state yields.
  const std::size_t key = r.Below(Random::kKeys), pos = r.Below(Random::kPositions);
  Bytes sig = k.sigs[pos][key], pk = k.pks[key];
  // Draws 4 and 5 fall to the default and leave the triple intact, so valid signatures stay among
  // the requests.
  switch (r.Below(6)) {
    case 0:
      // The modulo wraps the last position round to the first. Only the signature moves; the
      // message written below is still the one at pos.
      sig = k.sigs[(pos + 1) % Random::kPositions][key];  // over another message
      break;
    case 1:
      pk = k.pks[(key + 1) % Random::kKeys];  // another signer
      break;
    case 2:
      sig = NearPoint(r, sig);
      break;
    case 3:
      pk = NearPoint(r, pk);
      break;
    default:
      break;
  }
  return Row{{"message", Encode(k.messages[pos])}, {"pk", Encode(pk)}, {"sig", Encode(sig)}};
}

// A batch of real signatures over one message, with up to two entries spoilt: two swapped, one
// over another message, one near its point, or a key near its point.
Row RandomBatch(Random& r) {
  const Random::KeyRing& k = r.Keys();
  const std::size_t pos = r.Below(Random::kPositions), n = 1 + r.Below(Random::kMaxVoters);
  std::vector<Bytes> pks, sigs;
  for (std::size_t i = 0; i < n; ++i) {
    // Keys are drawn independently, so one signer can appear several times in a batch.
    const std::size_t key = r.Below(Random::kKeys);
    pks.push_back(k.pks[key]);
    sigs.push_back(k.sigs[pos][key]);
  }
  // The bound is drawn once, giving zero, one or two changes; with zero the batch stays fully
  // valid.
  for (std::uint64_t m = r.Below(3); m > 0; --m) {
    // Both indexes are drawn whichever change follows, though only the swap uses j. They may be
    // equal, or name entries of the same signer, and then the swap spoils nothing.
    const std::size_t i = r.Below(n), j = r.Below(n);
    switch (r.Below(4)) {
      case 0:
        std::swap(sigs[i], sigs[j]);
        break;
      case 1:
        sigs[i] = k.sigs[(pos + 1) % Random::kPositions][r.Below(Random::kKeys)];
        break;
      case 2:
        sigs[i] = NearPoint(r, sigs[i]);
        break;
      default:
        pks[i] = NearPoint(r, pks[i]);
    }
  }
  std::string pk_list, sig_list;
  for (std::size_t i = 0; i < n; ++i) {
    // A list item keeps its width: a point of another length goes in as all zero.
    if (pks[i].size() != bls::kPublicKeyLen) pks[i].assign(bls::kPublicKeyLen, 0);
    // Without the padding a shortened item would shift those after it: signatures of 96 and 95
    // bytes join to 191, which is not a whole number of items, and the request would be malformed.
    if (sigs[i].size() != bls::kSignatureLen) sigs[i].assign(bls::kSignatureLen, 0);
    pk_list += Encode(pks[i]);
    sig_list += Encode(sigs[i]);
  }
  return Row{{"message", Encode(k.messages[pos])}, {"pks", pk_list}, {"sigs", sig_list}};
}

}  // namespace

// The initialisers are positional: name, family, inputs, outputs, sentinels, library body, C body,
// generator. Both bodies have the same type, so swapping them would still compile. constinit
// requires constant initialisation, so the object is ready before any dynamic initialiser runs.
constinit const Operation kSecretKeyFromSeed{
    "secret_key_from_seed",
    kFamily,
    kSeed,
    kSkOut,
    kNoSentinels,
    [](const In& in) { return Then(bls::SecretKeyFromSeed(in.H("seed")), SkRow); },
    [](const In& in) {
      return FixedOf<QOR_SECRET_KEY_SIZE, qor_secret_key_from_seed>(in.H("seed"), "sk");
    },
    [](Random& r) {
      // Lengths run from 29 to 36 bytes, on both sides of the 32 bytes of a secret key.
      return Row{{"seed", Encode(RandomBytes(r, 29 + r.Below(8)))}};
    },
};

constinit const Operation kSecretKeyFromBytes{
    "secret_key_from_bytes",
    kFamily,
    kBytes,
    kSkOut,
    kSecretKeySentinels,
    [](const In& in) { return Then(bls::SecretKeyFromBytes(in.H("bytes")), SkRow); },
    [](const In& in) {
      return FixedOf<QOR_SECRET_KEY_SIZE, qor_secret_key_from_bytes>(in.H("bytes"), "sk");
    },
    [](Random& r) {
      return Row{{"bytes", Encode(SecretKeyBytes(r))}};
    },
};

constinit const Operation kPublicKey{
    "public_key",
    kFamily,
    kSk,
    kPkOut,
    kSecretKeySentinels,
    [](const In& in) {
      return Then(bls::SecretKeyFromBytes(in.H("sk")),
                  [](const bls::SecretKey& sk) { return PkRow(sk.PublicKey()); });
    },
    [](const In& in) {
      return FixedOut<QOR_PUBLIC_KEY_SIZE>("pk", [&](std::uint8_t* out, qor_error* err) {
        std::uint8_t sk[QOR_SECRET_KEY_SIZE];
        const qor_status s = SecretKeyThroughC(in, sk, err);
        // A refused key ends the chain here, so the second call never reads an sk that was not
        // accepted, and err still describes the first failure.
        return s != QOR_OK ? s : qor_public_key_from_secret_key(sk, out, err);
      });
    },
    [](Random& r) {
      return Row{{"sk", Encode(SecretKeyBytes(r))}};
    },
};

constinit const Operation kSign{
    "sign",
    kFamily,
    kSignIn,
    kSigOut,
    kSecretKeySentinels,
    [](const In& in) -> Result<Row> {
      auto sk = bls::SecretKeyFromBytes(in.H("sk"));
      // The key is decoded before the message is read, so a bad key is the refusal whatever the
      // message holds. The C body keeps the same order.
      if (!sk) return std::unexpected(sk.error());
      return Then(sk->Sign(in.H("message")), SigRow);
    },
    [](const In& in) {
      // Decoded outside the lambda, which captures it by reference; the bytes must outlive the
      // qor_sign call that takes their address.
      const Bytes msg = in.H("message");
      return FixedOut<QOR_SIGNATURE_SIZE>("sig", [&](std::uint8_t* out, qor_error* err) {
        std::uint8_t sk[QOR_SECRET_KEY_SIZE];
        const qor_status s = SecretKeyThroughC(in, sk, err);
        return s != QOR_OK ? s : qor_sign(sk, msg.data(), msg.size(), out, err);
      });
    },
    [](Random& r) {
      // Message lengths run from 0 to 64, so the empty message is drawn too.
      Row in{{"message", Encode(RandomBytes(r, r.Below(65)))}};
      in["sk"] = Encode(SecretKeyBytes(r));
      return in;
    },
};

constinit const Operation kVerify{
    "verify",
    kFamily,
    kVerifyIn,
    kValid,
    kNoSentinels,
    [](const In& in) -> Result<Row> {
      // A key or signature that does not decode is an absent handle: false, like any other.
      const bls::PublicKey pk =
          bls::PublicKeyFromCompressedBytes(in.H("pk")).value_or(bls::PublicKey{});
      // The default handle replaces the decoding error, so bad bytes yield valid = false instead
      // of a refusal; this is why the operation declares no sentinels.
      const bls::Signature sig = bls::SignatureFromBytes(in.H("sig")).value_or(bls::Signature{});
      return Row{{"valid", bls::Verify(pk, sig, in.H("message"))}};
    },
    [](const In& in) -> Result<Row> {
      const Bytes msg = in.H("message"), pk = in.H("pk"), sig = in.H("sig");
      // A key or signature of another length cannot decode, and never verifies.
      bool valid = false;
      // qor_verify receives the key and signature as bare pointers without sizes, so the lengths
      // must be checked first or it could read past a short buffer. On a mismatch valid keeps its
      // initial false, which matches the library body.
      if (pk.size() == QOR_PUBLIC_KEY_SIZE && sig.size() == QOR_SIGNATURE_SIZE) {
        const Holder h;
        const qor_status s =
            qor_verify(pk.data(), sig.data(), msg.data(), msg.size(), &valid, h.Get());
        // The status and the verdict are separate: a failed status becomes a refusal, while a
        // signature that does not verify is reported through valid.
        if (s != QOR_OK) return h.Refusal(s);
      }
      return Row{{"valid", valid}};
    },
    RandomVerify,
};

constinit const Operation kPublicKeyFromBytes{
    "public_key_from_bytes",
    kFamily,
    kBytes,
    kPkOut,
    kPublicKeySentinels,
    [](const In& in) { return Then(bls::PublicKeyFromCompressedBytes(in.H("bytes")), PkRow); },
    [](const In& in) {
      return FixedOf<QOR_PUBLIC_KEY_SIZE, qor_public_key_from_bytes>(in.H("bytes"), "pk");
    },
    [](Random& r) {
      // Starting from a real public key keeps the bytes close to a decodable point, where
      // uniformly random bytes would mostly fail early.
      return Row{{"bytes", Encode(NearPoint(r, r.Keys().pks[r.Below(Random::kKeys)]))}};
    },
};

constinit const Operation kSignatureFromBytes{
    "signature_from_bytes",
    kFamily,
    kBytes,
    kSigOut,
    kSignatureSentinels,
    [](const In& in) { return Then(bls::SignatureFromBytes(in.H("bytes")), SigRow); },
    [](const In& in) {
      return FixedOf<QOR_SIGNATURE_SIZE, qor_signature_from_bytes>(in.H("bytes"), "sig");
    },
    [](Random& r) {
      const Random::KeyRing& k = r.Keys();
      const std::size_t pos = r.Below(Random::kPositions);
      // The position and the signer are drawn separately, so the starting signature can be any in
      // the key ring.
      return Row{{"bytes", Encode(NearPoint(r, k.sigs[pos][r.Below(Random::kKeys)]))}};
    },
};

// Two empty lists are a well-formed request: the counts agree at zero, and both bodies pass the
// empty batch on to the library.
constinit const Operation kBatchVerify{"batch_verify",      kFamily,      kBatchIn,
                                       kFirstInvalid,       kNoSentinels, BatchVerify,
                                       BatchVerifyThroughC, RandomBatch};

}  // namespace pellar::cases::ops
