/*
 * Checks which chain profiles the structural validator accepts and refuses, and what exactly goes
 * into the profile digest. Almost every case starts from a fresh copy of the built-in STRICT
 * profile, applies one small mutation through a captureless lambda, and then calls
 * validateStructural or ComputeHash. Because STRICT itself is valid, whatever the call reports can
 * be put down to the mutation. The refusal table pins message text, sentinel and check order, and
 * a second table pins values that must pass. The digest tests look at the encoded tuple first and
 * then at how the digest reacts to changes in the profile.
 */
#include "qor/consensus/config/security_profile.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "qor/consensus/config/profile_hash_internal.h"
#include "qor/consensus/config/profiles.h"
#include "qor/consensus/config/security_profile_internal.h"
#include "qor/crypto/sp800185/sp800185.h"
#include "qor/hex/hex.h"
#include "testing/bytes.h"

namespace qor::config {
namespace {

using qor::testing::FromText;

// A copy of the built-in STRICT profile: valid, with every refusal flag set.
ChainSecurityProfile Strict() { return (*Builtins())->strictPQProfile; }

using Mutate = void (*)(ChainSecurityProfile&);

// The three prefixes are typed out here instead of being taken from the sentinels, so rewording a
// sentinel makes the refusal table fail. ErrProfileNil has no prefix because it is returned bare,
// with no detail after it.
constexpr std::string_view kUnset = "ChainSecurityProfile: required field unset: ";
constexpr std::string_view kInvalid = "ChainSecurityProfile: field has invalid value: ";
// Used for hash suite, wallet, transaction, contract, key exchange and recovery identifiers
// outside the known values. Proof back-ends differ: an unnamed one is reported as an invalid
// value, under kInvalid.
constexpr std::string_view kUnknown = "ChainSecurityProfile: field has unknown enum value: ";

// One row of the refusal table. The full expected message is prefix followed by detail, so the
// first row expects "ChainSecurityProfile: required field unset: ProfileID is zero".
struct Refusal {
  const char* name;
  Mutate mutate;
  std::string_view prefix;  // the sentinel's text and ": "
  std::string_view detail;
  // Held by reference because the test compares its address with those of the global sentinels; a
  // copy would have another address and match none of them. Binding the reference also needs no
  // sentinel contents while the table is being initialised.
  const errors::Sentinel& sentinel;
};

// Each profile breaks exactly one check (or, where noted, two, and the earlier one decides).
const Refusal kRefusals[] = {
    {"zero ProfileID", [](ChainSecurityProfile& p) { p.ProfileID = 0; }, kUnset,
     "ProfileID is zero", ErrProfileFieldUnset},
    {"empty ProfileName", [](ChainSecurityProfile& p) { p.ProfileName.clear(); }, kUnset,
     "ProfileName is empty", ErrProfileFieldUnset},
    {"unset HashSuiteID", [](ChainSecurityProfile& p) { p.HashSuiteID = HashSuiteNone; }, kUnset,
     "HashSuiteID is None — locked profile must pin a hash family", ErrProfileFieldUnset},
    {"unknown HashSuiteID", [](ChainSecurityProfile& p) { p.HashSuiteID = HashSuiteID{3}; },
     kUnknown, "HashSuiteID=0x03 is unknown", ErrProfileFieldUnknown},
    {"unset IdentitySchemeID", [](ChainSecurityProfile& p) { p.IdentitySchemeID = SigSchemeNone; },
     kUnset, "IdentitySchemeID is None", ErrProfileFieldUnset},
    {"identity scheme not raw ML-DSA",
     [](ChainSecurityProfile& p) { p.IdentitySchemeID = SigSchemeDravel44; }, kInvalid,
     "IdentitySchemeID=dravel-m-44 is not raw FIPS 204 ML-DSA", ErrProfileFieldInvalid},
    {"identity scheme without a name",
     [](ChainSecurityProfile& p) { p.IdentitySchemeID = sigSchemeSecp256k1Classical; }, kInvalid,
     "IdentitySchemeID=sig-scheme(0x90) is not raw FIPS 204 ML-DSA", ErrProfileFieldInvalid},
    {"unset FinalitySchemeID", [](ChainSecurityProfile& p) { p.FinalitySchemeID = SigSchemeNone; },
     kUnset, "FinalitySchemeID is None", ErrProfileFieldUnset},
    {"finality scheme not Dravel-M",
     [](ChainSecurityProfile& p) { p.FinalitySchemeID = SigSchemeMLDSA65; }, kInvalid,
     "FinalitySchemeID=ml-dsa-65 is not Dravel-M threshold", ErrProfileFieldInvalid},
    {"high-value scheme below category 3",
     [](ChainSecurityProfile& p) { p.HighValueSchemeID = SigSchemeDravel44; }, kInvalid,
     "HighValueSchemeID=dravel-m-44 — high-value roots require Dravel-M-65 or Dravel-M-87 (NIST "
     "PQ Cat 3+)",
     ErrProfileFieldInvalid},
    {"unset high-value scheme",
     [](ChainSecurityProfile& p) { p.HighValueSchemeID = SigSchemeNone; }, kInvalid,
     "HighValueSchemeID=none — high-value roots require Dravel-M-65 or Dravel-M-87 (NIST PQ Cat "
     "3+)",
     ErrProfileFieldInvalid},
    {"ML-DSA-87 high-value scheme",
     [](ChainSecurityProfile& p) { p.HighValueSchemeID = SigSchemeMLDSA87; }, kInvalid,
     "HighValueSchemeID=ml-dsa-87 — high-value roots require Dravel-M-65 or Dravel-M-87 (NIST PQ "
     "Cat 3+)",
     ErrProfileFieldInvalid},
    {"unset ProofPolicyID", [](ChainSecurityProfile& p) { p.ProofPolicyID = ProofPolicyNone; },
     kUnset, "ProofPolicyID is None — locked profile must pin a policy", ErrProfileFieldUnset},
    {"forbidden proof policy",
     [](ChainSecurityProfile& p) { p.ProofPolicyID = ProofPolicyHaloECForbid; }, kInvalid,
     "ProofPolicyID=halo-ec-classical-forbidden-in-pq carries forbidden marker",
     ErrProfileFieldInvalid},
    {"proof policy not post-quantum",
     [](ChainSecurityProfile& p) { p.ProofPolicyID = ProofPolicyID{0x12}; }, kInvalid,
     "ProofPolicyID=proof-policy(0x12) is not post-quantum", ErrProfileFieldInvalid},
    {"no proof back-ends", [](ChainSecurityProfile& p) { p.AllowedProofBackends.clear(); }, kUnset,
     "AllowedProofBackends is empty", ErrProfileFieldUnset},
    {"ProofBackendNone as the second back-end",
     [](ChainSecurityProfile& p) {
       // None comes second and a forbidden back-end third, and None is reported. A separate
       // earlier pass over the list for forbidden values would report the third element instead.
       p.AllowedProofBackends = {ProofBackendRISC0SuccinctSTARK, ProofBackendNone,
                                 ProofBackendKZGWrapForbid};
     },
     kInvalid, "AllowedProofBackends contains ProofBackendNone", ErrProfileFieldInvalid},
    {"forbidden back-end first, ahead of ProofBackendNone",
     [](ChainSecurityProfile& p) {
       // The mirror of the case before: now the forbidden value comes first and is the one
       // reported. Together the two show that the list is walked once, element by element, with
       // the first bad element deciding.
       p.AllowedProofBackends = {ProofBackendKZGWrapForbid, ProofBackendNone};
     },
     kInvalid, "AllowedProofBackends contains forbidden kzg-wrap-classical-forbidden-in-pq",
     ErrProfileFieldInvalid},
    {"development back-end",
     [](ChainSecurityProfile& p) { p.AllowedProofBackends = {ProofBackendRISC0RawSTARKDev}; },
     kInvalid, "AllowedProofBackends contains non-production risc0-raw-stark-dev",
     ErrProfileFieldInvalid},
    {"unnamed back-end after a production one",
     [](ChainSecurityProfile& p) {
       // The first back-end passes, so the walk has to go on to the second to refuse the profile.
       // The value 37 has no name and is printed in hex, as 0x25.
       p.AllowedProofBackends = {ProofBackendStwoCircleSTARK, ProofBackendID{37}};
     },
     kInvalid, "AllowedProofBackends contains non-production proof-backend(0x25)",
     ErrProfileFieldInvalid},
    {"back-ends are checked before formats",
     [](ChainSecurityProfile& p) {
       // Two checks are broken here, a development back-end and an empty format list. Only the
       // back-end is reported, which fixes the order of the two list checks.
       p.AllowedProofBackends = {ProofBackendSP1CoreSTARKDev};
       p.AllowedProofFormats.clear();
     },
     kInvalid, "AllowedProofBackends contains non-production sp1-core-stark-dev",
     ErrProfileFieldInvalid},
    {"no proof formats", [](ChainSecurityProfile& p) { p.AllowedProofFormats.clear(); }, kUnset,
     "AllowedProofFormats is empty", ErrProfileFieldUnset},
    {"ProofFormatNone as the second format",
     [](ChainSecurityProfile& p) {
       // Same layout as for the back-ends: a good value, then None, then a forbidden one. The walk
       // must stop at None and never report the third.
       p.AllowedProofFormats = {ProofFormatSTARKFRIBinaryV1, ProofFormatNone,
                                ProofFormatKZGWrappedForbid};
     },
     kInvalid, "AllowedProofFormats contains ProofFormatNone", ErrProfileFieldInvalid},
    {"forbidden format first, ahead of ProofFormatNone",
     [](ChainSecurityProfile& p) {
       // With the order turned round the forbidden format is reported, so formats too are judged
       // in list order and not by kind of fault.
       p.AllowedProofFormats = {ProofFormatGroth16WrappedForbid, ProofFormatNone};
     },
     kInvalid, "AllowedProofFormats contains forbidden groth16-wrapped-classical-forbidden-in-pq",
     ErrProfileFieldInvalid},
    {"soundness below 128 bits", [](ChainSecurityProfile& p) { p.MinSoundnessBits = 127; },
     kInvalid, "MinSoundnessBits=127 < 128", ErrProfileFieldInvalid},
    {"hash output below 256 bits", [](ChainSecurityProfile& p) { p.MinHashOutputBits = 255; },
     kInvalid, "MinHashOutputBits=255 < 256", ErrProfileFieldInvalid},
    {"no proof refusal flag; ForbidECDSAWallets does not count",
     [](ChainSecurityProfile& p) {
       // These six flags are the ones the "no Forbid* flag set" check looks at, and all six must
       // be false for it to fire. Leaving a single one true would make the profile pass.
       p.ForbidPairings = p.ForbidKZG = p.ForbidTrustedSetup = p.ForbidClassicalSNARKs =
           p.ForbidDevProofs = p.ForbidFallbacks = false;
       // STRICT already sets this flag. Setting it again keeps the point of the case, that a
       // wallet flag cannot stand in for a proof flag, independent of what the built-in holds.
       p.ForbidECDSAWallets = true;
     },
     kInvalid, "no Forbid* flag set; locked profile must enumerate refusals explicitly",
     ErrProfileFieldInvalid},
    {"unset WalletSchemeID",
     [](ChainSecurityProfile& p) { p.WalletSchemeID = WalletSchemeInvalid; }, kUnset,
     "WalletSchemeID is Invalid", ErrProfileFieldUnset},
    {"unknown WalletSchemeID",
     [](ChainSecurityProfile& p) { p.WalletSchemeID = WalletSchemeID{65}; }, kUnknown,
     "WalletSchemeID=0x41 is unknown", ErrProfileFieldUnknown},
    {"unset TxSchemeID", [](ChainSecurityProfile& p) { p.TxSchemeID = TxSchemeInvalid; }, kUnset,
     "TxSchemeID is Invalid", ErrProfileFieldUnset},
    {"unknown TxSchemeID", [](ChainSecurityProfile& p) { p.TxSchemeID = TxSchemeID{145}; },
     kUnknown, "TxSchemeID=0x91 is unknown", ErrProfileFieldUnknown},
    {"unset ContractAuthID",
     [](ChainSecurityProfile& p) { p.ContractAuthID = ContractAuthInvalid; }, kUnset,
     "ContractAuthID is Invalid", ErrProfileFieldUnset},
    {"unknown ContractAuthID",
     [](ChainSecurityProfile& p) { p.ContractAuthID = ContractAuthID{65}; }, kUnknown,
     "ContractAuthID=0x41 is unknown", ErrProfileFieldUnknown},
    {"unset KeyExchangeID", [](ChainSecurityProfile& p) { p.KeyExchangeID = KeyExchangeInvalid; },
     kUnset, "KeyExchangeID is Invalid", ErrProfileFieldUnset},
    {"unknown KeyExchangeID", [](ChainSecurityProfile& p) { p.KeyExchangeID = KeyExchangeID{3}; },
     kUnknown, "KeyExchangeID=0x03 is unknown", ErrProfileFieldUnknown},
    {"unset HighValueKEM", [](ChainSecurityProfile& p) { p.HighValueKEM = KeyExchangeInvalid; },
     kUnset, "HighValueKEM is Invalid", ErrProfileFieldUnset},
    {"unknown HighValueKEM", [](ChainSecurityProfile& p) { p.HighValueKEM = KeyExchangeID{0xff}; },
     kUnknown, "HighValueKEM=0xff is unknown", ErrProfileFieldUnknown},
    {"unset RecoverySchemeID",
     [](ChainSecurityProfile& p) { p.RecoverySchemeID = RecoverySchemeInvalid; }, kUnset,
     "RecoverySchemeID is Invalid", ErrProfileFieldUnset},
    {"unknown RecoverySchemeID",
     [](ChainSecurityProfile& p) { p.RecoverySchemeID = RecoverySchemeID{4}; }, kUnknown,
     "RecoverySchemeID=0x04 is unknown", ErrProfileFieldUnknown},
    {"no recovery scheme with dravel-m-65 high-value roots",
     [](ChainSecurityProfile& p) {
       // Both assignments are needed. No recovery scheme is accepted with the high-value scheme
       // STRICT carries, and dravel-m-65 is accepted with the recovery scheme STRICT carries; only
       // the combination is refused.
       p.RecoverySchemeID = RecoverySchemeNone;
       p.HighValueSchemeID = SigSchemeDravel65;
     },
     kInvalid,
     "RecoverySchemeNone requires HighValueSchemeID ∈ {Dravel-M-87, ML-DSA-87}; got dravel-m-65",
     ErrProfileFieldInvalid},
    {"ProfileID is checked before every other field",
     [](ChainSecurityProfile& p) {
       // A default-constructed profile is unset nearly everywhere, so many checks would fail.
       // Getting the ProfileID message shows that this check runs first.
       p = ChainSecurityProfile{};
       p.RecoverySchemeID = RecoverySchemeNone;
     },
     kUnset, "ProfileID is zero", ErrProfileFieldUnset},
};

// Runs the whole refusal table. A new check in the validator needs a row here, and moving a check
// can change which message the rows with two faults expect.
TEST(ValidateStructuralTest, EachRefusalReportsItsMessageAndSentinel) {
  // The starting point must be valid, otherwise a row could be refused for a fault that its
  // mutation did not cause.
  ASSERT_TRUE(validateStructural(&(*Builtins())->strictPQProfile));
  const errors::Sentinel* all[] = {&ErrProfileNil, &ErrProfileFieldUnset, &ErrProfileFieldInvalid,
                                   &ErrProfileFieldUnknown};
  for (const Refusal& c : kRefusals) {
    SCOPED_TRACE(c.name);
    ChainSecurityProfile p = Strict();
    c.mutate(p);
    // Taken after the mutation and before validation, so the comparison at the end of the loop
    // sees only what the validator might have changed.
    const ChainSecurityProfile before = p;
    const errors::Status got = validateStructural(&p);
    // Guards the error() calls below, which need a failed status. As a fatal assertion it also
    // ends the test, so rows after a wrongly accepted one are not run.
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().Text(), std::string(c.prefix) + std::string(c.detail));
    // Tests all four sentinels, not just the expected one: the error must match its own and none
    // of the other three.
    for (const errors::Sentinel* s : all) EXPECT_EQ(got.error().Is(*s), s == &c.sentinel);
    EXPECT_TRUE(p == before);  // validation changes nothing
  }
}

// A null profile yields the sentinel's own text, with no ": " and detail behind it, unlike the
// rows of the refusal table.
TEST(ValidateStructuralTest, AbsentProfileIsTheSentinelItself) {
  const errors::Status got = validateStructural(nullptr);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().Text(), "ChainSecurityProfile: nil profile");
  EXPECT_TRUE(got.error().Is(ErrProfileNil));
}

// The accepting side of the refusal table: values right at a limit, and values that look doubtful
// but are structurally allowed. Tightening a check in the validator shows up here.
TEST(ValidateStructuralTest, BoundaryAndClassicalValuesPass) {
  const std::pair<const char*, Mutate> cases[] = {
      {"HashSuiteBLAKE3Legacy",
       [](ChainSecurityProfile& p) { p.HashSuiteID = HashSuiteBLAKE3Legacy; }},
      {"ml-dsa-44 and dravel-m-44",
       [](ChainSecurityProfile& p) {
         p.IdentitySchemeID = SigSchemeMLDSA44;
         p.FinalitySchemeID = SigSchemeDravel44;
       }},
      {"every production back-end, repeated",
       [](ChainSecurityProfile& p) {
         // Repeats are not an error; the same back-end may stand in the list twice. The digest
         // does tell such a list from one without the repeat.
         p.AllowedProofBackends = {ProofBackendDirectWeightedQuorum, ProofBackendRISC0SuccinctSTARK,
                                   ProofBackendRISC0SuccinctSTARK};
       }},
      {"an unlisted format",
       [](ChainSecurityProfile& p) { p.AllowedProofFormats = {ProofFormatID{200}}; }},
      {"soundness 128, hash output 256",
       [](ChainSecurityProfile& p) {
         // Both minimums are inclusive: 128 and 256 pass here, while 127 and 255 are refused in
         // the table above.
         p.MinSoundnessBits = 128;
         p.MinHashOutputBits = 256;
       }},
      {"one refusal flag",
       [](ChainSecurityProfile& p) {
         p.ForbidPairings = p.ForbidKZG = p.ForbidTrustedSetup = p.ForbidClassicalSNARKs =
             p.ForbidDevProofs = false;
         // One of the six proof flags is enough, whichever it is; here only the last one is left
         // set.
         p.ForbidFallbacks = true;
       }},
      {"classical values with their refusal flags still set",
       [](ChainSecurityProfile& p) {
         // Identifiers are not compared with the Forbid flags. ForbidECDSAWallets and its siblings
         // stay true from STRICT, yet the classical values pass, so an Ok status says nothing
         // about whether the identifiers agree with the flags.
         p.WalletSchemeID = WalletSchemeECDSAUnsafe;
         p.TxSchemeID = TxSchemeECDSAUnsafe;
         p.ContractAuthID = ContractAuthBLSUnsafe;
         p.KeyExchangeID = KeyExchangeX25519Unsafe;
         p.HighValueKEM = KeyExchangeX25519Unsafe;
       }},
      {"no recovery with dravel-m-87",
       [](ChainSecurityProfile& p) { p.RecoverySchemeID = RecoverySchemeNone; }},
      {"ML-DSA-87 recovery",
       [](ChainSecurityProfile& p) { p.RecoverySchemeID = RecoverySchemeMLDSA87; }},
      {"nothing required", [](ChainSecurityProfile& p) { p.RequireTransparent = false; }},
  };
  for (const auto& [name, mutate] : cases) {
    ChainSecurityProfile p = Strict();
    mutate(p);
    EXPECT_TRUE(validateStructural(&p)) << name;
  }
}

// The message of STRICT, element by element.
TEST(ComputeHashTest, StrictMessageElementByElement) {
  // Typed out instead of using kProfileHashDomainTag, so a change to that constant, which would
  // change every digest, fails here.
  const std::string_view tag = "Qor/ChainSecurityProfile/v1";
  // Each row is left_encode of the element's length in bits, then its bytes. left_encode writes
  // how many bytes the length takes, then the length: ProfileID has 4 bytes, 32 bits, hence 01 20
  // and 00000001. The tag has 27 bytes, 216 bits, hence 01 d8. A list is one element with one byte
  // per entry, so five back-ends give 40 bits, 01 28.
  const std::string rows[] = {
      "01d8" + hex::Encode(FromText(tag)),
      "012000000001",      // ProfileID 1
      "0130535452494354",  // "STRICT"
      "010801",            // HashSuiteID 1
      "010842",            // IdentitySchemeID 66
      "010852",            // FinalitySchemeID 82
      "010853",            // HighValueSchemeID 83
      "010810",            // ProofPolicyID 16
      "01282021222324",    // back-ends stored as 33 32 34 35 36, sorted
      "0130102021222324",  // formats 16 32 33 34 35 36
      "01100080",          // MinSoundnessBits 128
      "01100180",          // MinHashOutputBits 384
      "010801",            // RequireTransparent, then the six Forbid flags: all true
      "010801",
      "010801",
      "010801",
      "010801",
      "010801",
      "010801",
      "010842",  // WalletSchemeID 66
      "010842",  // TxSchemeID 66
      "010842",  // ContractAuthID 66
      "010801",  // KeyExchangeID 1
      "010802",  // HighValueKEM 2
      "010806",  // RecoverySchemeID 6
      "010801",  // ForbidECDSAWallets to RequireTypedTxAuth: all true
      "010801",
      "010801",
      "010801",
      "010801",
      "018002",  // right_encode(384)
  };
  std::string expected;
  for (const std::string& row : rows) expected += row;
  // Compares the message before hashing, so a mismatch points to the element at fault, which a
  // differing digest could not do. The size is passed in bytes and appears at the end in bits: 48
  // * 8 = 384. The customisation string is not part of this message.
  EXPECT_EQ(hex::Encode(sp800185::TupleHashMessage(ProfileHashTuple(Strict()), kProfileHashSize)),
            expected);
}

// Order is removed by sorting, but repeats are kept, so a list counts as a multiset and not as a
// set.
TEST(ComputeHashTest, ListOrderDoesNotCountButRepeatsDo) {
  ChainSecurityProfile a = Strict();
  ChainSecurityProfile b = Strict();
  std::reverse(b.AllowedProofBackends.begin(), b.AllowedProofBackends.end());
  std::reverse(b.AllowedProofFormats.begin(), b.AllowedProofFormats.end());
  // Copied after the reversal and before hashing, so the checks below would notice if ComputeHash
  // left the lists sorted.
  const auto stored_backends = b.AllowedProofBackends;
  const auto stored_formats = b.AllowedProofFormats;
  EXPECT_EQ(ComputeHash(&a).value(), ComputeHash(&b).value());
  EXPECT_EQ(b.AllowedProofBackends, stored_backends);  // sorted on copies only
  EXPECT_EQ(b.AllowedProofFormats, stored_formats);

  a.AllowedProofBackends = {ProofBackendRISC0SuccinctSTARK};
  // The same back-end once and twice: the element is 01 08 20 for a and 01 10 20 20 for b.
  // Dropping duplicates before hashing would make them equal.
  b.AllowedProofBackends = {ProofBackendRISC0SuccinctSTARK, ProofBackendRISC0SuccinctSTARK};
  // Undoes the earlier reversal, so the two profiles differ in nothing but the repeated back-end.
  b.AllowedProofFormats = a.AllowedProofFormats;
  EXPECT_NE(ComputeHash(&a).value(), ComputeHash(&b).value());
}

TEST(ComputeHashTest, ProfileHashIsNoInputAndTheDigestIsStable) {
  ChainSecurityProfile p = Strict();
  const ProfileDigest first = ComputeHash(&p).value();
  // A non-zero fill, since the stored hash starts out as zeros in a new profile and a digest that
  // did read it might otherwise go unnoticed.
  p.ProfileHash.fill(0xa5);
  EXPECT_EQ(ComputeHash(&p).value(), first);
  EXPECT_EQ(ComputeHash(&p).value(), first);
  EXPECT_THAT(p.ProfileHash, ::testing::Each(0xa5));  // neither read nor written
}

// Every element of the tuple after the domain tag moves the digest.
TEST(ComputeHashTest, EveryFieldChangesTheDigest) {
  // One mutation for each of the 29 hashed fields. Each must leave the profile valid, because
  // ComputeHash validates first: flipping the low bit of 128 gives 129, still above the minimum,
  // and clearing one proof flag leaves five others set. A new field needs a mutation here and a
  // row in the element-by-element test.
  const Mutate mutations[] = {
      [](ChainSecurityProfile& p) { p.ProfileID = 2; },
      [](ChainSecurityProfile& p) { p.ProfileName = "STRICU"; },
      [](ChainSecurityProfile& p) { p.HashSuiteID = HashSuiteBLAKE3Legacy; },
      [](ChainSecurityProfile& p) { p.IdentitySchemeID = SigSchemeMLDSA87; },
      [](ChainSecurityProfile& p) { p.FinalitySchemeID = SigSchemeDravel87; },
      [](ChainSecurityProfile& p) { p.HighValueSchemeID = SigSchemeDravel65; },
      [](ChainSecurityProfile& p) { p.ProofPolicyID = ProofPolicySTARKFRIKeccak; },
      [](ChainSecurityProfile& p) {
        p.AllowedProofBackends.push_back(ProofBackendDirectWeightedQuorum);
      },
      [](ChainSecurityProfile& p) {
        p.AllowedProofFormats.push_back(ProofFormatDirectWeightedQuorumV1);
      },
      [](ChainSecurityProfile& p) { p.MinSoundnessBits ^= 1; },
      [](ChainSecurityProfile& p) { p.MinHashOutputBits ^= 1; },
      [](ChainSecurityProfile& p) { p.RequireTransparent = false; },
      [](ChainSecurityProfile& p) { p.ForbidPairings = false; },
      [](ChainSecurityProfile& p) { p.ForbidKZG = false; },
      [](ChainSecurityProfile& p) { p.ForbidTrustedSetup = false; },
      [](ChainSecurityProfile& p) { p.ForbidClassicalSNARKs = false; },
      [](ChainSecurityProfile& p) { p.ForbidDevProofs = false; },
      [](ChainSecurityProfile& p) { p.ForbidFallbacks = false; },
      [](ChainSecurityProfile& p) { p.WalletSchemeID = WalletSchemeMLDSA87; },
      [](ChainSecurityProfile& p) { p.TxSchemeID = TxSchemeMLDSA87; },
      [](ChainSecurityProfile& p) { p.ContractAuthID = ContractAuthMLDSA87; },
      [](ChainSecurityProfile& p) { p.KeyExchangeID = KeyExchangeMLKEM1024; },
      [](ChainSecurityProfile& p) { p.HighValueKEM = KeyExchangeMLKEM768; },
      [](ChainSecurityProfile& p) { p.RecoverySchemeID = RecoverySchemeSLHDSA256; },
      [](ChainSecurityProfile& p) { p.ForbidECDSAWallets = false; },
      [](ChainSecurityProfile& p) { p.ForbidECDSAContractAuth = false; },
      [](ChainSecurityProfile& p) { p.ForbidBLSContractAuth = false; },
      [](ChainSecurityProfile& p) { p.ForbidClassicalKEM = false; },
      [](ChainSecurityProfile& p) { p.RequireTypedTxAuth = false; },
  };
  // Starts with the digest of the unchanged profile, so a mutation that has no effect collides
  // with it.
  std::set<ProfileDigest> seen = {ComputeHash(&(*Builtins())->strictPQProfile).value()};
  for (std::size_t i = 0; i < std::size(mutations); ++i) {
    ChainSecurityProfile p = Strict();
    mutations[i](p);
    const auto digest = ComputeHash(&p);
    // A refused profile has no digest to read, so the test stops here and prints the index and the
    // reason. This usually means a mutation has become invalid after a change to the validator.
    ASSERT_TRUE(digest) << i << ": " << digest.error().Text();
    // insert reports false for a digest already present. Since earlier digests stay in the set,
    // this also catches two mutations that give the same result, such as two flags hashed without
    // regard to their position.
    EXPECT_TRUE(seen.insert(*digest).second) << "mutation " << i << " left the digest unchanged";
  }
}

TEST(ComputeHashTest, ElementLengthsSeparateTheLists) {
  // Back-ends 32 33 with format 34, and back-end 32 with formats 33 34: the same bytes in a row.
  ChainSecurityProfile a = Strict();
  ChainSecurityProfile b = Strict();
  // Without lengths both profiles would contribute 20 21 22 at this point. With them, a gives 01
  // 10 20 21 01 08 22 and b gives 01 08 20 01 10 21 22, so moving an entry from one list to the
  // other changes the digest.
  a.AllowedProofBackends = {ProofBackendRISC0SuccinctSTARK, ProofBackendSP1CompressedSTARK};
  a.AllowedProofFormats = {ProofFormatFERXBinaryV1};
  b.AllowedProofBackends = {ProofBackendRISC0SuccinctSTARK};
  b.AllowedProofFormats = {ProofFormatRISC0BinaryV1, ProofFormatFERXBinaryV1};
  EXPECT_NE(ComputeHash(&a).value(), ComputeHash(&b).value());
}

// ComputeHash must pass on the validator's refusal and not hash an unsound profile. Its own name
// is put in front of the message, while the sentinel can still be found through the wrapping.
TEST(ComputeHashTest, InvalidProfileHasNoDigest) {
  ChainSecurityProfile p = Strict();
  p.ProfileID = 0;
  const auto got = ComputeHash(&p);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().Text(),
            "ChainSecurityProfile.ComputeHash: ChainSecurityProfile: required field unset: "
            "ProfileID is zero");
  EXPECT_TRUE(got.error().Is(ErrProfileFieldUnset));

  // The null case goes through the same wrapping, so here the text is longer than the bare
  // sentinel that validateStructural returns, though Is still matches.
  const auto nil = ComputeHash(nullptr);
  ASSERT_FALSE(nil);
  EXPECT_EQ(nil.error().Text(),
            "ChainSecurityProfile.ComputeHash: ChainSecurityProfile: nil profile");
  EXPECT_TRUE(nil.error().Is(ErrProfileNil));
}

}  // namespace
}  // namespace qor::config
