/*
 * Pins the numbers, widths, names and classification of the identifiers, so that an accidental
 * renumbering or a changed name is caught. The static assertions stop the build when a width or a
 * listed value changes. The name tests check each constant's number and then its printed text,
 * including values that have no name. The last test runs each predicate over the whole range of a
 * byte and compares the answers with a written-out set.
 */
#include "qor/consensus/config/pq_mode.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <type_traits>

namespace qor::config {
namespace {

// Widths, and values that no String or validation check pins down.
static_assert(sizeof(SigSchemeID) == 1 && sizeof(ProofPolicyID) == 1 &&
              sizeof(ProofBackendID) == 1 && sizeof(ProofFormatID) == 1 &&
              sizeof(HashSuiteID) == 1 && sizeof(IdentitySchemeID) == 1 &&
              sizeof(WalletSchemeID) == 1 && sizeof(TxSchemeID) == 1 &&
              sizeof(ContractAuthID) == 1 && sizeof(KeyExchangeID) == 1 &&
              sizeof(RecoverySchemeID) == 1 && sizeof(ProfileID) == 1 && sizeof(CertMode) == 1 &&
              sizeof(CertVariant) == 1 && sizeof(LegName) == 1 && sizeof(PQMode) == 1);
// The constants of both types would fit in one byte, the largest being 144 and 113, so these sizes
// come only from the underlying types the header declares.
static_assert(sizeof(BridgeProfileID) == 4 && sizeof(VerifierID) == 2);
// sizeof cannot tell a signed type from an unsigned one, so signedness is checked separately, on
// one type of each width.
static_assert(std::is_unsigned_v<std::underlying_type_t<SigSchemeID>> &&
              std::is_unsigned_v<std::underlying_type_t<BridgeProfileID>> &&
              std::is_unsigned_v<std::underlying_type_t<VerifierID>>);
// Distinct types: an identifier of one kind never passes for another.
static_assert(!std::is_convertible_v<ProofBackendID, ProofFormatID> &&
              !std::is_convertible_v<SigSchemeID, IdentitySchemeID>);
// Unscoped enumerators convert to integers, which allows the comparison with plain numbers. The
// second names must keep the values of the policies they stand for; the KZG one is the PLONK-KZG
// policy, 0x81.
static_assert(ProofSystemNone == 0 && ProofSystemSTARKFRISHA3PQ == 0x10 &&
              ProofSystemSTARKFRIKeccakPQ == 0x11 && ProofSystemGroth16BN254Forbid == 0x80 &&
              ProofSystemKZGForbid == 0x81);
// In decimal, 65 to 67 are 0x41 to 0x43, the numbers the same ML-DSA parameter sets have in
// SigSchemeID, and 144 is 0x90.
static_assert(IdentitySchemeMLDSA44 == 65 && IdentitySchemeMLDSA65 == 66 &&
              IdentitySchemeMLDSA87 == 67 && HashSuiteBLAKE3Legacy == 2 && ProfileFIPS == 3 &&
              ForkClassicalCompatUnsafeProfileID == 128 && BridgeProfileIDClassicalCompat == 144 &&
              RecoverySchemeMLDSA87 == 67 && RecoverySchemeSLHDSA128 == 5 &&
              ContractAuthKarnChainProof == 16 && ContractAuthSessionPQ == 33 &&
              ContractAuthBLSUnsafe == 145);
// SP1 comes first in both pairs, the reverse of the back-ends: 112 is 0x70, which is SP1 as a
// verifier but RISC Zero as a back-end. Copying a number from one type to the other would pick the
// wrong system.
static_assert(VerifierQorSTARKFRISHA3PQ == 16 && VerifierQorSTARKFRIKeccakPQ == 17 &&
              VerifierSP1CompressedSTARKPQ == 32 && VerifierRISC0SuccinctSTARKPQ == 33 &&
              VerifierFERXSTARKFRISHA3PQ == 34 && VerifierStoneCairoSTARKPQ == 35 &&
              VerifierStwoCircleSTARKPQ == 36 && VerifierDirectWeightedQuorumPQ == 48 &&
              VerifierSP1CoreSTARKDev == 112 && VerifierRISC0RawSTARKDev == 113);
// Zero is a real choice for CertVariant and PQMode, not an unset mark, while LegName starts at 1.
// CertMode and LegName are pinned at their first and last values only.
static_assert(CertModeOff == 0 && CertModeHeavy == 3 && CertVariantHybrid == 0 &&
              CertVariantStrict == 1 && LegBLS == 1 && LegOstrivel == 4 && PQModeBLS == 0 &&
              PQModeKeldra == 1 && PQModeDravel == 2 && PQModeOrrin == 3 && PQModeMLDSA == 4);

// One expected row. `value` repeats the number by hand, because a comparison of `id` with its own
// constant would hold whatever the number was.
template <class ID>
struct Named {
  ID id;
  int value;
  const char* name;
};

TEST(ProfileIdentifiersTest, SigSchemeNames) {
  // Holds all eleven constants of the type, then two values without one: 9, which needs a leading
  // zero, and 0xff, the top of the range.
  const Named<SigSchemeID> cases[] = {
      {SigSchemeNone, 0x00, "none"},
      {SigSchemeBLS12381, 0x10, "bls12-381"},
      {SigSchemeKeldra, 0x20, "keldra"},
      {SigSchemeDravelR, 0x30, "dravel-r"},
      {SigSchemeMLDSA44, 0x41, "ml-dsa-44"},
      {SigSchemeMLDSA65, 0x42, "ml-dsa-65"},
      {SigSchemeMLDSA87, 0x43, "ml-dsa-87"},
      {SigSchemeDravel44, 0x51, "dravel-m-44"},
      {SigSchemeDravel65, 0x52, "dravel-m-65"},
      {SigSchemeDravel87, 0x53, "dravel-m-87"},
      // The classical secp256k1 value has a constant but no name; the fallback pads to two digits.
      {sigSchemeSecp256k1Classical, 0x90, "sig-scheme(0x90)"},
      {SigSchemeID{9}, 9, "sig-scheme(0x09)"},
      {SigSchemeID{0xff}, 0xff, "sig-scheme(0xff)"},
  };
  for (const auto& c : cases) {
    // String looks a constant up by its symbol, so a renumbered constant would still print its old
    // name; only this check notices the new number.
    EXPECT_EQ(c.id, c.value) << c.name;
    EXPECT_EQ(String(c.id), c.name);
  }
}

TEST(ProfileIdentifiersTest, ProofPolicyNames) {
  // 0x12 is the first number after the two STARK policies, so it shows that the names stop where
  // the constants do.
  const Named<ProofPolicyID> cases[] = {
      {ProofPolicyNone, 0x00, "none"},
      {ProofPolicySTARKFRISHA3PQ, 0x10, "stark-fri-sha3-pq"},
      {ProofPolicySTARKFRIKeccak, 0x11, "stark-fri-keccak-pq"},
      {ProofPolicyGroth16BN254Forbid, 0x80, "groth16-bn254-classical-forbidden-in-pq"},
      {ProofPolicyPLONKKZGForbid, 0x81, "plonk-kzg-classical-forbidden-in-pq"},
      {ProofPolicyHaloECForbid, 0x82, "halo-ec-classical-forbidden-in-pq"},
      {ProofPolicyIPAECForbid, 0x83, "ipa-ec-classical-forbidden-in-pq"},
      {ProofPolicyID{0x12}, 0x12, "proof-policy(0x12)"},
      {ProofPolicyID{0xff}, 0xff, "proof-policy(0xff)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.id, c.value) << c.name;
    EXPECT_EQ(String(c.id), c.name);
  }
}

TEST(ProfileIdentifiersTest, ProofBackendNames) {
  // 0x11 is the Keccak policy's number but no back-end's, so it must print as a bare number here:
  // the lookup does not reach into another type's table.
  const Named<ProofBackendID> cases[] = {
      {ProofBackendNone, 0x00, "none"},
      {ProofBackendRISC0SuccinctSTARK, 0x20, "risc0-succinct-stark-pq"},
      {ProofBackendSP1CompressedSTARK, 0x21, "sp1-compressed-stark-pq"},
      {ProofBackendFERXSTARKFRISHA3, 0x22, "ferx-stark-fri-sha3-pq"},
      {ProofBackendStoneCairoSTARK, 0x23, "stone-cairo-stark-pq"},
      {ProofBackendStwoCircleSTARK, 0x24, "stwo-circle-stark-pq"},
      {ProofBackendDirectWeightedQuorum, 0x30, "direct-weighted-quorum-pq"},
      {ProofBackendRISC0RawSTARKDev, 0x70, "risc0-raw-stark-dev"},
      {ProofBackendSP1CoreSTARKDev, 0x71, "sp1-core-stark-dev"},
      {ProofBackendGroth16WrapForbid, 0x80, "groth16-wrap-classical-forbidden-in-pq"},
      {ProofBackendKZGWrapForbid, 0x81, "kzg-wrap-classical-forbidden-in-pq"},
      {ProofBackendID{0x11}, 0x11, "proof-backend(0x11)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.id, c.value) << c.name;
    EXPECT_EQ(String(c.id), c.name);
  }
}

TEST(ProfileIdentifiersTest, ProofFormatNames) {
  // The forbidden names differ slightly from those of the back-ends with the same numbers: 0x80 is
  // "groth16-wrapped-..." as a format and "groth16-wrap-..." as a back-end.
  const Named<ProofFormatID> cases[] = {
      {ProofFormatNone, 0x00, "none"},
      {ProofFormatSTARKFRIBinaryV1, 0x10, "stark-fri-binary-v1"},
      {ProofFormatSP1BinaryV1, 0x20, "sp1-binary-v1"},  // back-end 0x20 is RISC Zero
      {ProofFormatRISC0BinaryV1, 0x21, "risc0-binary-v1"},
      {ProofFormatFERXBinaryV1, 0x22, "ferx-binary-v1"},
      {ProofFormatStoneCairoBinaryV1, 0x23, "stone-cairo-binary-v1"},
      {ProofFormatStwoCircleBinaryV1, 0x24, "stwo-circle-binary-v1"},
      {ProofFormatDirectWeightedQuorumV1, 0x30, "direct-weighted-quorum-v1"},
      {ProofFormatGroth16WrappedForbid, 0x80, "groth16-wrapped-classical-forbidden-in-pq"},
      {ProofFormatKZGWrappedForbid, 0x81, "kzg-wrapped-classical-forbidden-in-pq"},
      {ProofFormatID{0x70}, 0x70, "proof-format(0x70)"},  // 0x70 names a back-end only
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.id, c.value) << c.name;
    EXPECT_EQ(String(c.id), c.name);
  }
}

// Every predicate over all 256 values: true exactly for its listed values.
TEST(ProfileIdentifiersTest, PredicatesHoldExactlyForTheirValues) {
  // The predicates take different enumeration types, so each is wrapped in a lambda that accepts a
  // raw byte and converts it. That gives all of them one pointer type for the table, and the
  // conversion also selects the right overload.
  struct Case {
    const char* name;
    bool (*predicate)(std::uint8_t);
    std::set<int> truthy;
  };
  // The sets are in decimal: 81 to 83 are the dravel-M values 0x51 to 0x53, and 128 is 0x80.
  // IsProductionPQ leaves out 112 and 113, the development back-ends, which are not in the
  // forbidden set either, so "not production" does not mean "forbidden".
  const Case cases[] = {
      {"IsRawMLDSA", [](std::uint8_t v) { return IsRawMLDSA(SigSchemeID{v}); }, {65, 66, 67}},
      {"IsDravelM", [](std::uint8_t v) { return IsDravelM(SigSchemeID{v}); }, {81, 82, 83}},
      {"IsPostQuantum(ProofPolicyID)",
       [](std::uint8_t v) { return IsPostQuantum(ProofPolicyID{v}); },
       {16, 17}},
      {"IsForbiddenInPQMode(ProofPolicyID)",
       [](std::uint8_t v) { return IsForbiddenInPQMode(ProofPolicyID{v}); },
       {128, 129, 130, 131}},
      {"IsProductionPQ",
       [](std::uint8_t v) { return IsProductionPQ(ProofBackendID{v}); },
       {32, 33, 34, 35, 36, 48}},
      {"IsForbiddenInPQMode(ProofBackendID)",
       [](std::uint8_t v) { return IsForbiddenInPQMode(ProofBackendID{v}); },
       {128, 129}},
      {"IsForbiddenInPQMode(ProofFormatID)",
       [](std::uint8_t v) { return IsForbiddenInPQMode(ProofFormatID{v}); },
       {128, 129}},
      {"IsPostQuantum(ContractAuthID)",
       [](std::uint8_t v) { return IsPostQuantum(ContractAuthID{v}); },
       {16, 32, 33, 66, 67}},
      {"IsForbiddenInPQMode(ContractAuthID)",
       [](std::uint8_t v) { return IsForbiddenInPQMode(ContractAuthID{v}); },
       {144, 145}},
  };
  for (const Case& c : cases) {
    // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would
    // never end.
    for (int v = 0; v < 256; ++v) {
      // Compares in both directions, so a value wrongly accepted fails as surely as one wrongly
      // refused, and the message gives the predicate and the value.
      EXPECT_EQ(c.predicate(static_cast<std::uint8_t>(v)), c.truthy.contains(v))
          << c.name << " of " << v;
    }
  }
}

}  // namespace
}  // namespace qor::config
