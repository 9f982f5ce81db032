/*
 * Checks the bls module through its public interface: key derivation, encodings, refusal of
 * malformed input, signing, verification and the batch check. Small helpers build the inputs from
 * fixed values, such as numbers next to r or p and keys from one repeated seed byte, so that a
 * failure repeats on the next run. Where the module can't produce a case itself, such as a
 * signature under another tag or a forged key, the test computes the point with blst and passes it
 * in as compressed bytes. Batch results are held against Verify, which judges the same entries one
 * at a time.
 */
#include "qor/crypto/bls/bls.h"

#include <blst.h>
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

#include "qor/hex/hex.h"
#include "testing/bytes.h"

namespace qor::bls {
namespace {

using qor::testing::FromText;

// The order r of the prime-order subgroups, and the base-field modulus p, big-endian.
constexpr std::string_view kR = "73eda753299d7d483339d80809a1d80553bda402fffe5bfeffffffff00000001";
// The first byte, 0x1a, has its top three bits clear; the compressed encodings keep their flags
// there, so a flag can be OR-ed into p without changing the number.
constexpr std::string_view kP =
    "1a0111ea397fe69a4b1ba7b6434bacd764774b84f38512bf6730d2a0f6b0f6241eabfffeb153ffffb9feffffffffaa"
    "ab";

// Dereferences the decoder's result unchecked, so `text` has to be valid hex; the callers build it
// from constants.
Bytes Hex(std::string_view text) { return *hex::Decode(text); }

// `hex` as a big-endian number plus `delta` (which may be negative), in `hex`'s width.
Bytes Offset(std::string_view hex, int delta) {
  // Adds from the last byte towards the first and stops once nothing is carried. "0100" with delta
  // -1: the last byte gives -1, stored as 0xff with carry -1, then 1 - 1 = 0 ends the loop,
  // leaving 00ff. A carry out of the first byte would be dropped.
  Bytes b = Hex(hex);
  int carry = delta;
  for (std::size_t i = b.size(); i-- > 0 && carry != 0;) {
    const int v = b[i] + carry;
    b[i] = static_cast<std::uint8_t>(v & 0xff);
    carry = v >> 8;  // arithmetic shift: -1 borrows
  }
  return b;
}

// A seed of 32 equal bytes, the shortest length that SecretKeyFromSeed takes. The same `fill`
// gives the same key, so a test can recreate a signer from its number.
SecretKey KeyFromSeed(std::uint8_t fill) { return *SecretKeyFromSeed(Bytes(32, fill)); }

// A compressed encoding (0x80 flag) whose x is `x`, big-endian in the last bytes of `size`.
Bytes Compressed(std::size_t size, std::uint32_t x) {
  // Compressed(48, 5) is 0x80, 46 zero bytes and 5. The infinity flag 0x40 and the sign flag 0x20
  // stay clear. `size` has to be at least 5, or the four bytes of `x` would reach the flag byte.
  Bytes b(size, 0);
  b[0] = 0x80;
  for (int i = 0; i < 4; ++i)
    b[size - 1 - static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(x >> (8 * i));
  return b;
}

TEST(BlsTest, SecretKeyFromSeedFollowsKeyGen) {
  // Expected keys computed with an independent implementation of the KeyGen steps
  // (HKDF-SHA-256 over the seed and a zero byte, salt "BLS-SIG-KEYGEN-SALT-" hashed, L = 48).
  struct Case {
    Bytes seed;
    std::string_view sk;
  };
  // The bytes 0 to 63: the first 32 make one case and all 64 another, so a derivation that read
  // only the first 32 bytes would give both the same key and fail.
  Bytes counting(64);
  for (std::size_t i = 0; i < counting.size(); ++i) counting[i] = static_cast<std::uint8_t>(i);
  const Case cases[] = {
      {Bytes(32, 0), "4d129a19df86a0f5345bad4cc6f249ec2a819ccc3386895beb4f7d98b3db6235"},
      {Bytes(counting.begin(), counting.begin() + 32),
       "23360db7e337b0a32b264e06bc11c1b474d16f55665373de1ce93cf15ddb3456"},
      {counting, "1377f4b2f2479c8f6ea40c3570b7c049cadc4a1cfc8081ebf28e572b80231886"},
      {Bytes(33, 0xff), "50c714e4e9629605aab988967506f92ef0847e8e23ed3bb0473a780c2d3fe33e"},
  };
  for (const Case& c : cases) {
    const auto sk = SecretKeyFromSeed(c.seed);
    ASSERT_TRUE(sk.has_value());
    EXPECT_EQ(hex::Encode(SecretKeyToBytes(*sk)), c.sk);
    EXPECT_EQ(SecretKeyToBytes(*SecretKeyFromSeed(c.seed)), SecretKeyToBytes(*sk));
  }
  // 31 is the longest seed that is refused; the all-zero case above shows 32 bytes accepted, which
  // fixes the limit from both sides.
  for (const std::size_t n : {0u, 1u, 31u}) {
    const auto sk = SecretKeyFromSeed(Bytes(n, 1));
    ASSERT_FALSE(sk.has_value());
    EXPECT_EQ(sk.error().Text(), "seed must be at least 32 bytes");
  }
}

TEST(BlsTest, SecretKeyFromBytesAcceptsExactlyOneToRMinusOne) {
  const Bytes accepted[] = {
      Offset(kR, -1), Bytes(31, 0), Offset(std::string(64, '0'), 1),
      Hex("0102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f20")};
  // Iterates over copies because the 31-byte entry is extended in place before it is decoded.
  for (Bytes b : accepted) {
    if (b.size() == 31) b.push_back(1);  // the value 1 as 32 bytes, leading zeros kept
    const auto sk = SecretKeyFromBytes(b);
    ASSERT_TRUE(sk.has_value()) << hex::Encode(b);
    EXPECT_EQ(SecretKeyToBytes(*sk), b);
  }
  // 0 and r lie just outside the accepted range 1 to r - 1. The second row has wrong lengths,
  // which are refused rather than padded or cut.
  const Bytes refused[] = {Bytes(32, 0), Hex(kR),      Offset(kR, 1), Bytes(32, 0xff),
                           Bytes{},      Bytes(31, 1), Bytes(33, 1),  Bytes(64, 1)};
  for (const Bytes& b : refused) {
    const auto sk = SecretKeyFromBytes(b);
    ASSERT_FALSE(sk.has_value()) << hex::Encode(b);
    EXPECT_TRUE(sk.error().Is(ErrFailedSecretKeyDeserialize));
    EXPECT_EQ(sk.error().Text(), "couldn't deserialize secret key");
  }
}

// With the secret key 1 the public key is the generator itself, so the expected bytes can be
// checked against a published constant instead of this module's own output.
TEST(BlsTest, KnownPublicKeyAndEncodings) {
  Bytes one(32, 0);
  one[31] = 1;
  const SecretKey sk = *SecretKeyFromBytes(one);
  // 1 times the G1 generator.
  EXPECT_EQ(hex::Encode(PublicKeyToCompressedBytes(sk.PublicKey())),
            "97f1d3a73197d7942695638c4fa9ac0fc3688c4f9774b905a14e3a3f171bac586c55e83ff97a1aeffb3af0"
            "0adb22c6bb");
  const Bytes sig = SignatureToBytes(*sk.Sign(FromText("abc")));
  ASSERT_EQ(sig.size(), kSignatureLen);
  // The mask leaves out the sign flag 0x20, which may be set or clear depending on the point.
  EXPECT_EQ(sig[0] & 0xc0, 0x80);  // compressed, not infinity
}

// Default-constructed handles hold no value. Encoding one gives empty bytes and verifying with one
// gives false, so callers may pass them on without testing them first.
TEST(BlsTest, AbsentHandles) {
  const SecretKey sk;
  const PublicKey pk;
  const Signature sig;
  EXPECT_FALSE(sk);
  EXPECT_EQ(SecretKeyToBytes(sk), Bytes{});
  EXPECT_EQ(PublicKeyToCompressedBytes(pk), Bytes{});
  EXPECT_EQ(SignatureToBytes(sig), Bytes{});
  EXPECT_FALSE(sk.PublicKey());
  EXPECT_FALSE(PublicFromSecretKey(sk));
  EXPECT_FALSE(Sign(sk, FromText("m")));
  // The member reports an absent key as an error, while the free Sign above returns an absent
  // signature; callers of the free function have to test the handle.
  const auto signed_ = sk.Sign(FromText("m"));
  ASSERT_FALSE(signed_.has_value());
  EXPECT_EQ(signed_.error().Text(), "nil secret key");

  const SecretKey real = KeyFromSeed(1);
  const Signature real_sig = Sign(real, FromText("m"));
  EXPECT_FALSE(Verify(pk, real_sig, FromText("m")));
  EXPECT_FALSE(Verify(real.PublicKey(), sig, FromText("m")));
  EXPECT_FALSE(Verify(pk, sig, FromText("m")));
  EXPECT_TRUE(Verify(real.PublicKey(), real_sig, FromText("m")));
}

TEST(BlsTest, SignAndVerify) {
  const SecretKey sk = KeyFromSeed(7);
  const PublicKey pk = PublicFromSecretKey(sk);
  const Bytes msg = FromText("vote");
  const Signature sig = Sign(sk, msg);
  EXPECT_TRUE(Verify(pk, sig, msg));
  // The empty message can be signed like another one; it isn't treated as a missing argument.
  EXPECT_TRUE(Verify(pk, Sign(sk, {}), {}));
  EXPECT_FALSE(Verify(pk, sig, FromText("vote ")));
  EXPECT_FALSE(Verify(pk, sig, {}));
  EXPECT_FALSE(Verify(KeyFromSeed(8).PublicKey(), sig, msg));
  EXPECT_EQ(SignatureToBytes(sig), SignatureToBytes(*sk.Sign(msg)));  // deterministic

  // The same key and message signed under the proof-of-possession tag do not verify.
  blst_scalar scalar;
  // Signs with blst directly, since the module's Sign takes no tag. Key and message stay the same,
  // so the tag alone can make Verify refuse the result.
  blst_scalar_from_bendian(&scalar, SecretKeyToBytes(sk).data());
  constexpr std::string_view pop_tag = "BLS_SIG_BLS12381G2_XMD:SHA-256_SSWU_RO_POP_";
  blst_p2 hash;
  blst_hash_to_g2(&hash, msg.data(), msg.size(), reinterpret_cast<const byte*>(pop_tag.data()),
                  pop_tag.size(), nullptr, 0);
  blst_p2 other;
  blst_sign_pk_in_g1(&other, &hash, &scalar);
  Bytes other_bytes(kSignatureLen);
  blst_p2_compress(other_bytes.data(), &other);
  const auto other_sig = SignatureFromBytes(other_bytes);
  // The foreign signature is a proper group element and has to decode; the refusal must come from
  // Verify, not from the decoder.
  ASSERT_TRUE(other_sig.has_value());
  EXPECT_FALSE(Verify(pk, *other_sig, msg));

  // Every bit of the message matters.
  for (std::size_t bit = 0; bit < 8 * msg.size(); ++bit) {
    Bytes flipped = msg;
    flipped[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
    EXPECT_FALSE(Verify(pk, sig, flipped)) << bit;
  }
}

// Searches small x values (x = 1, 2, ...) for the first compressed encoding that fails with
// `want`; such points exist for every x class, so the search ends quickly.
template <class Decode>
Bytes FirstEncodingFailingWith(std::size_t size, Decode decode, const errors::Sentinel& want) {
  // Starts at 1, so x = 0 is never returned. The sign flag stays clear, which loses nothing: both
  // roots for an x share the same answer to the curve and subgroup checks.
  for (std::uint32_t x = 1; x < 256; ++x) {
    const Bytes b = Compressed(size, x);
    const auto got = decode(b);
    if (!got.has_value() && got.error().Is(want)) return b;
  }
  // Marks the test as failed but doesn't stop it; the caller goes on with an empty encoding.
  ADD_FAILURE() << "no encoding found failing with " << want.Text();
  return {};
}

TEST(BlsTest, SignatureFromBytes) {
  const Bytes valid = SignatureToBytes(Sign(KeyFromSeed(3), FromText("m")));
  // 0xc0 is the compressed flag 0x80 plus the infinity flag 0x40, and the other bits have to be
  // zero. The three variants below each set one extra bit: the sign flag, a low bit of the first
  // byte, and the last bit of the encoding.
  Bytes infinity(96, 0);
  infinity[0] = 0xc0;
  Bytes infinity_sign = infinity;
  infinity_sign[0] = 0xe0;
  Bytes infinity_low_bit = infinity;
  infinity_low_bit[0] = 0xc1;
  Bytes infinity_tail = infinity;
  infinity_tail[95] = 1;
  Bytes uncompressed = valid;
  uncompressed[0] &= 0x7f;
  // The x of a G2 point is a pair, with x1 in the first 48 bytes and x0 in the last 48. A
  // coordinate has to be below p; p itself would be a second way to write 0. With the flag the
  // first byte becomes 0x1a | 0x80 = 0x9a.
  Bytes x1_at_p = Hex(std::string(kP) + std::string(96, '0'));
  x1_at_p[0] |= 0x80;
  // Here p fills the second half, so the refusal shows that x0 is range-checked as well as x1.
  Bytes x0_at_p = Hex(std::string(96, '0') + std::string(kP));
  x0_at_p[0] |= 0x80;

  struct Case {
    std::string name;
    Bytes bytes;
    const errors::Sentinel& want;
  };
  const Case cases[] = {
      {"95 bytes", Bytes(valid.begin(), valid.end() - 1), ErrFailedSignatureDecompress},
      {"97 bytes",
       [&] {
         Bytes b = valid;
         b.push_back(0);
         return b;
       }(),
       ErrFailedSignatureDecompress},
      {"empty", Bytes{}, ErrFailedSignatureDecompress},
      {"96 zero bytes", Bytes(96, 0), ErrFailedSignatureDecompress},
      {"compression flag clear", uncompressed, ErrFailedSignatureDecompress},
      {"infinity with sign flag", infinity_sign, ErrFailedSignatureDecompress},
      {"infinity with a low bit of byte 0", infinity_low_bit, ErrFailedSignatureDecompress},
      {"infinity with a trailing bit", infinity_tail, ErrFailedSignatureDecompress},
      {"x1 equal to p", x1_at_p, ErrFailedSignatureDecompress},
      {"x0 equal to p", x0_at_p, ErrFailedSignatureDecompress},
      {"x not on the curve",
       FirstEncodingFailingWith(96, SignatureFromBytes, ErrFailedSignatureDecompress),
       ErrFailedSignatureDecompress},
      {"outside the subgroup",
       FirstEncodingFailingWith(96, SignatureFromBytes, ErrInvalidSignature), ErrInvalidSignature},
  };
  for (const Case& c : cases) {
    const auto got = SignatureFromBytes(c.bytes);
    ASSERT_FALSE(got.has_value()) << c.name;
    EXPECT_TRUE(got.error().Is(c.want)) << c.name << ": " << got.error().Text();
  }
  EXPECT_EQ(ErrFailedSignatureDecompress.Text(), "couldn't decompress signature");
  EXPECT_EQ(ErrInvalidSignature.Text(), "invalid signature");

  // Accepted encodings come back byte for byte; infinity decodes but never verifies.
  const PublicKey pk = KeyFromSeed(3).PublicKey();
  // The comparison with `valid` is the expected verdict: true for the real signature, false for
  // infinity.
  for (const Bytes& b : {valid, infinity}) {
    const auto sig = SignatureFromBytes(b);
    ASSERT_TRUE(sig.has_value());
    EXPECT_EQ(SignatureToBytes(*sig), b);
    EXPECT_EQ(Verify(pk, *sig, FromText("m")), b == valid);
  }
}

TEST(BlsTest, PublicKeyFromCompressedBytes) {
  const Bytes valid = PublicKeyToCompressedBytes(KeyFromSeed(4).PublicKey());
  // Unlike a signature at infinity, which decodes, a well-formed key at infinity is refused, with
  // a sentinel of its own. With the sign flag added it counts as a bad encoding instead.
  Bytes infinity(48, 0);
  infinity[0] = 0xc0;
  Bytes infinity_sign = infinity;
  infinity_sign[0] = 0xe0;
  Bytes uncompressed = valid;
  uncompressed[0] &= 0x7f;
  Bytes x_at_p = Hex(kP);
  x_at_p[0] |= 0x80;

  struct Case {
    std::string name;
    Bytes bytes;
    const errors::Sentinel& want;
  };
  const Case cases[] = {
      {"47 bytes", Bytes(valid.begin(), valid.end() - 1), ErrPublicKeyLength},
      {"49 bytes",
       [&] {
         Bytes b = valid;
         b.push_back(0);
         return b;
       }(),
       ErrPublicKeyLength},
      {"96 bytes", Bytes(96, 0), ErrPublicKeyLength},
      {"compression flag clear", uncompressed, ErrPublicKeyEncoding},
      {"48 zero bytes", Bytes(48, 0), ErrPublicKeyEncoding},
      {"infinity with sign flag", infinity_sign, ErrPublicKeyEncoding},
      {"x equal to p", x_at_p, ErrPublicKeyEncoding},
      {"infinity", infinity, ErrPublicKeyInfinity},
      {"x not on the curve",
       FirstEncodingFailingWith(48, PublicKeyFromCompressedBytes, ErrPublicKeyNotOnCurve),
       ErrPublicKeyNotOnCurve},
      {"outside the subgroup",
       FirstEncodingFailingWith(48, PublicKeyFromCompressedBytes, ErrPublicKeyNotInGroup),
       ErrPublicKeyNotInGroup},
      // x = 0 is on the curve, (0, 2) and (0, -2), and outside the subgroup.
      {"x zero", Compressed(48, 0), ErrPublicKeyNotInGroup},
      {"x zero with sign flag",
       [] {
         Bytes b = Compressed(48, 0);
         // 0xa0 is the compressed flag 0x80 plus the sign flag 0x20, which selects the other of
         // the two roots for the same x.
         b[0] = 0xa0;
         return b;
       }(),
       ErrPublicKeyNotInGroup},
  };
  for (const Case& c : cases) {
    const auto got = PublicKeyFromCompressedBytes(c.bytes);
    ASSERT_FALSE(got.has_value()) << c.name;
    EXPECT_TRUE(got.error().Is(c.want)) << c.name << ": " << got.error().Text();
  }
  EXPECT_EQ(PublicKeyFromCompressedBytes(Bytes(47, 0)).error().Text(),
            "invalid public key length: expected 48 bytes but got 47");

  const auto pk = PublicKeyFromCompressedBytes(valid);
  ASSERT_TRUE(pk.has_value());
  EXPECT_EQ(PublicKeyToCompressedBytes(*pk), valid);
  EXPECT_TRUE(Verify(*pk, Sign(KeyFromSeed(4), FromText("m")), FromText("m")));
}

// Random bytes of many lengths, every truncation and every single-bit change of valid encodings:
// no decoder crashes, and whatever it accepts encodes back to the same bytes.
TEST(BlsTest, MalformedInputNeverCrashes) {
  // A constant seed gives the same byte strings on each run, so a failing input can be reproduced.
  std::mt19937 rng(0xb15);
  const SecretKey sk = KeyFromSeed(5);
  const Bytes encodings[] = {SecretKeyToBytes(sk), PublicKeyToCompressedBytes(sk.PublicKey()),
                             SignatureToBytes(Sign(sk, FromText("m")))};
  // Gives each input to all three decoders, whatever kind of encoding it came from, so a
  // signature's bytes also reach the key decoders.
  auto check = [](const Bytes& b) {
    if (const auto k = SecretKeyFromBytes(b)) {
      EXPECT_EQ(SecretKeyToBytes(*k), b);
    } else {
      EXPECT_TRUE(k.error().Is(ErrFailedSecretKeyDeserialize));
    }
    // No error is checked for a refused public key, because its decoder has several sentinels; the
    // other two decoders have one and two.
    if (const auto pk = PublicKeyFromCompressedBytes(b)) {
      EXPECT_EQ(PublicKeyToCompressedBytes(*pk), b);
    }
    if (const auto sig = SignatureFromBytes(b)) {
      EXPECT_EQ(SignatureToBytes(*sig), b);
    } else {
      EXPECT_TRUE(sig.error().Is(ErrFailedSignatureDecompress) ||
                  sig.error().Is(ErrInvalidSignature));
    }
  };
  // Goes past the three real lengths, 32, 48 and 96, so random bytes of exactly those sizes occur
  // too.
  for (std::size_t n = 0; n <= 200; ++n) {
    Bytes b(n);
    for (auto& x : b) x = static_cast<std::uint8_t>(rng());
    check(b);
  }
  for (const Bytes& e : encodings) {
    // n runs from empty to one byte too long: below the size the tail is cut, at the size the
    // encoding is intact, and at size + 1 a zero byte is appended.
    for (std::size_t n = 0; n <= e.size() + 1; ++n) {
      Bytes b = e;
      b.resize(n);
      check(b);
    }
    // One bit is changed per input. Bit 13, for instance, is in byte 13 / 8 = 1 with the mask 1 <<
    // 5 = 0x20.
    for (std::size_t bit = 0; bit < 8 * e.size(); ++bit) {
      Bytes b = e;
      b[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
      check(b);
    }
  }
}

TEST(BlsTest, SigningAHashedMessageEqualsSigningTheMessage) {
  const SecretKey sk = KeyFromSeed(7);
  const Bytes msg = FromText("vote");
  EXPECT_EQ(SignatureToBytes(SignHashed(sk, HashMessage(msg))), SignatureToBytes(Sign(sk, msg)));
  // The hash of the empty message is a real value, unlike the absent MessageHash{} below, with
  // which nothing can be signed.
  EXPECT_EQ(SignatureToBytes(SignHashed(sk, HashMessage({}))), SignatureToBytes(Sign(sk, Bytes{})));
  EXPECT_FALSE(SignHashed(SecretKey{}, HashMessage(msg)));
  EXPECT_FALSE(SignHashed(sk, MessageHash{}));
}

// Four keys signing "vote", as entries of a batch.
std::vector<KeyedSignature> Batch(const Bytes& msg, std::size_t n = 4) {
  std::vector<KeyedSignature> batch;
  for (std::size_t i = 0; i < n; ++i) {
    // Seeds start at 0x30, so four entries use 0x30 to 0x33 and thirteen use 0x30 to 0x3c. Tests
    // rely on these numbers to sign as a member of the batch or as an outsider.
    const SecretKey sk = KeyFromSeed(static_cast<std::uint8_t>(0x30 + i));
    batch.push_back({sk.PublicKey(), Sign(sk, msg)});
  }
  return batch;
}

TEST(BlsTest, FirstInvalidSignatureFindsTheFirstEntryVerifyRefuses) {
  const Bytes msg = FromText("vote");
  const MessageHash hash = HashMessage(msg);
  const Signature infinity = *SignatureFromBytes(Hex("c0" + std::string(190, '0')));
  // 0x31 is the signer of entry 1. Placed there, the signature comes from the right key and fails
  // on the message alone.
  const Signature other_message = Sign(KeyFromSeed(0x31), FromText("another vote"));

  struct Case {
    std::string name;
    std::function<void(std::vector<KeyedSignature>&)> mutate;
    // The index of the first bad entry, or the batch size when there is none. An empty batch
    // therefore gives 0, which for a non-empty one means that its first entry is bad.
    std::size_t want;
  };
  const Case cases[] = {
      {"all valid", [](auto&) {}, 4},
      {"empty batch", [](auto& b) { b.clear(); }, 0},
      {"one valid entry", [](auto& b) { b.resize(1); }, 1},
      {"two valid entries", [](auto& b) { b.resize(2); }, 2},
      {"another message at 1", [&](auto& b) { b[1].sig = other_message; }, 1},
      {"another signer's signature at 3", [](auto& b) { b[3].sig = b[0].sig; }, 3},
      {"absent key at 2", [](auto& b) { b[2].key = PublicKey{}; }, 2},
      {"absent signature at 0", [](auto& b) { b[0].sig = Signature{}; }, 0},
      {"infinity signature at 2", [&](auto& b) { b[2].sig = infinity; }, 2},
      {"a bad entry before an absent one",
       [&](auto& b) {
         b[1].sig = other_message;
         b[3].key = PublicKey{};
       },
       1},
      {"an absent entry before a bad one",
       [&](auto& b) {
         b[1].key = PublicKey{};
         b[3].sig = other_message;
       },
       1},
      // The sum of the signatures is unchanged, so plain aggregation would accept this.
      {"signatures swapped between two signers", [](auto& b) { std::swap(b[1].sig, b[2].sig); }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<KeyedSignature> batch = Batch(msg);
    c.mutate(batch);
    // The case means what it says: Verify accepts the entries before `want` and refuses it.
    for (std::size_t i = 0; i < c.want; ++i) EXPECT_TRUE(Verify(batch[i].key, batch[i].sig, msg));
    // When `want` equals the size, no entry is bad and there is none to index.
    if (c.want < batch.size()) {
      EXPECT_FALSE(Verify(batch[c.want].key, batch[c.want].sig, msg));
    }
    EXPECT_EQ(FirstInvalidSignature(batch, hash), c.want);
  }
  // An absent hash makes the first entry invalid already, as does the hash of a different message
  // on the next line.
  EXPECT_EQ(FirstInvalidSignature(Batch(msg), MessageHash{}), 0u);
  EXPECT_EQ(FirstInvalidSignature(Batch(msg), HashMessage(FromText("vote "))), 0u);
}

TEST(BlsTest, FirstInvalidSignatureFindsOneBadEntryWherever) {
  const Bytes msg = FromText("vote");
  const MessageHash hash = HashMessage(msg);
  // Signs the same message, despite the variable's name; the entry is bad because its key doesn't
  // belong to this signer.
  const Signature other_message = Sign(KeyFromSeed(0x99), msg);  // a signer outside the batch
  for (const std::size_t n : {2u, 3u, 13u}) {
    const std::vector<KeyedSignature> valid = Batch(msg, n);
    for (std::size_t bad = 0; bad < n; ++bad) {
      // Starts again from the valid batch, so exactly one entry is bad at a time: 2 + 3 + 13 = 18
      // positions in all.
      std::vector<KeyedSignature> batch = valid;
      batch[bad].sig = other_message;
      EXPECT_EQ(FirstInvalidSignature(batch, hash), bad) << n;
    }
  }
}

// A rogue key: an attacker who knows the victim's public key pk_v publishes pk_a = x*g1 - pk_v
// and claims votes by both with signatures s_v + s_a = x*H(m), none of them by the victim.
// Plain aggregation (e(pk_v + pk_a, H) = e(g1, s_v + s_a)) accepts; the random scalars do not.
TEST(BlsTest, FirstInvalidSignatureRefusesARogueKeyForgery) {
  const Bytes msg = FromText("vote");
  const PublicKey victim = KeyFromSeed(0x51).PublicKey();
  blst_scalar x;
  blst_scalar_from_bendian(&x, SecretKeyToBytes(KeyFromSeed(0x52)).data());

  blst_p1_affine victim_affine;
  // The handle doesn't expose its point, so the test recovers it from the compressed bytes.
  ASSERT_EQ(blst_p1_uncompress(&victim_affine, PublicKeyToCompressedBytes(victim).data()),
            BLST_SUCCESS);
  blst_p1 victim_point, negated_victim, rogue;
  blst_p1_from_affine(&victim_point, &victim_affine);
  // blst_p1_cneg negates in place, so it works on a copy; victim_point is needed unchanged for the
  // key sum below.
  negated_victim = victim_point;
  blst_p1_cneg(&negated_victim, true);
  blst_sk_to_pk_in_g1(&rogue, &x);
  blst_p1_add(&rogue, &rogue, &negated_victim);
  Bytes rogue_bytes(kPublicKeyLen);
  blst_p1_compress(rogue_bytes.data(), &rogue);

  blst_p2 hash, x_hash, victim_sig, rogue_sig;
  blst_hash_to_g2(&hash, msg.data(), msg.size(), reinterpret_cast<const byte*>(dstSignature),
                  std::string_view(dstSignature).size(), nullptr, 0);
  blst_sign_pk_in_g1(&x_hash, &hash, &x);
  victim_sig = hash;  // any point of G2
  blst_p2 negated = victim_sig;
  blst_p2_cneg(&negated, true);
  // s_a = x*H(m) - s_v, computed without the victim's secret key.
  blst_p2_add(&rogue_sig, &x_hash, &negated);
  Bytes victim_sig_bytes(kSignatureLen), rogue_sig_bytes(kSignatureLen);
  blst_p2_compress(victim_sig_bytes.data(), &victim_sig);
  blst_p2_compress(rogue_sig_bytes.data(), &rogue_sig);

  // The forged parts pass through the ordinary decoders, so the curve and subgroup checks don't
  // stop them; the batch check has to.
  const std::vector<KeyedSignature> forged = {
      {victim, *SignatureFromBytes(victim_sig_bytes)},
      {*PublicKeyFromCompressedBytes(rogue_bytes), *SignatureFromBytes(rogue_sig_bytes)},
  };
  // The forgery does pass plain aggregation.
  blst_p1 key_sum;
  // The victim's part cancels: pk_v + (x*g1 - pk_v) = x*g1. The signatures likewise add up to s_v
  // + (x*H(m) - s_v) = x*H(m), a correct signature under the secret key x.
  blst_p1_add(&key_sum, &victim_point, &rogue);
  blst_p1_affine key_sum_affine;
  blst_p1_to_affine(&key_sum_affine, &key_sum);
  blst_p2 sig_sum;
  blst_p2_add(&sig_sum, &victim_sig, &rogue_sig);
  blst_p2_affine sig_sum_affine;
  blst_p2_to_affine(&sig_sum_affine, &sig_sum);
  EXPECT_EQ(blst_core_verify_pk_in_g1(&key_sum_affine, &sig_sum_affine, true, msg.data(),
                                      msg.size(), reinterpret_cast<const byte*>(dstSignature),
                                      std::string_view(dstSignature).size(), nullptr, 0),
            BLST_SUCCESS);

  // Entry 0 is the first bad one: s_v is H(m) itself, which would be the victim's signature only
  // if the victim's secret key were 1.
  EXPECT_EQ(FirstInvalidSignature(forged, HashMessage(msg)), 0u);
}

}  // namespace
}  // namespace qor::bls
