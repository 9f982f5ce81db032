/*
 * Tests Validate and computeImpliedPQ by editing copies of the built-in strict bridge, so that
 * whatever changes in the outcome comes from the edit. One table lists refusals with their exact
 * text and sentinel, another lists profiles that must pass, and the last test runs
 * computeImpliedPQ over accepted and classical inputs and ties its answer back to Validate. The
 * tests rely on the built-in bridge being valid and labelled strict before an edit.
 */
#include "qor/consensus/config/bridge_profile.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "qor/consensus/config/bridge_profile_internal.h"
#include "qor/consensus/config/profiles.h"

namespace qor::config {
namespace {

// A copy of the built-in strict bridge: every input strict post-quantum, labelled so.
BridgeProfile StrictBridge() { return (*Builtins())->strictPQBridgeProfile; }

using Mutate = void (*)(BridgeProfile&);

// One refusal: the edit that causes it and the error it must give. The sentinel is held by
// reference because the test compares addresses, and a copy would have an address of its own.
struct Refusal {
  const char* name;
  Mutate mutate;
  std::string_view text;
  const errors::Sentinel& sentinel;
};

// The rows follow the order of the checks in Validate, and the last two rows break two checks at
// once to pin that order. Each lambda captures nothing, which is what lets it convert to the plain
// function pointer Mutate.
const Refusal kRefusals[] = {
    {"zero ProfileID", [](BridgeProfile& p) { p.ProfileID = BridgeProfileIDNone; },
     "BridgeProfile: required field unset: ProfileID is zero", ErrBridgeProfileFieldUnset},
    {"empty Name", [](BridgeProfile& p) { p.Name.clear(); },
     "BridgeProfile: required field unset: Name is empty", ErrBridgeProfileFieldUnset},
    {"unset SourceFinalityScheme", [](BridgeProfile& p) { p.SourceFinalityScheme = SigSchemeNone; },
     "BridgeProfile: required field unset: SourceFinalityScheme is None",
     ErrBridgeProfileFieldUnset},
    {"unset DestFinalityScheme", [](BridgeProfile& p) { p.DestFinalityScheme = SigSchemeNone; },
     "BridgeProfile: required field unset: DestFinalityScheme is None", ErrBridgeProfileFieldUnset},
    {"unset HashSuiteID", [](BridgeProfile& p) { p.HashSuiteID = HashSuiteNone; },
     "BridgeProfile: required field unset: HashSuiteID is None — bridge profile must pin a hash "
     "family",
     ErrBridgeProfileFieldUnset},
    {"unknown HashSuiteID", [](BridgeProfile& p) { p.HashSuiteID = HashSuiteID{3}; },
     "BridgeProfile: field has unknown enum value: HashSuiteID=0x03 is unknown",
     ErrBridgeProfileFieldUnknown},
    {"unset ProofPolicyID", [](BridgeProfile& p) { p.ProofPolicyID = ProofPolicyNone; },
     "BridgeProfile: required field unset: ProofPolicyID is None", ErrBridgeProfileFieldUnset},
    {"unset BridgeAdminScheme", [](BridgeProfile& p) { p.BridgeAdminScheme = ContractAuthInvalid; },
     "BridgeProfile: required field unset: BridgeAdminScheme is Invalid",
     ErrBridgeProfileFieldUnset},
    {"unset BridgePauseScheme", [](BridgeProfile& p) { p.BridgePauseScheme = ContractAuthInvalid; },
     "BridgeProfile: required field unset: BridgePauseScheme is Invalid",
     ErrBridgeProfileFieldUnset},
    {"strict label with BLS aggregates allowed",
     [](BridgeProfile& p) { p.AllowsBLSAggregate = true; },
     "BridgeProfile: strict-PQ profile cannot allow classical primitive: PostQuantumEndToEnd=true "
     "but profile carries a classical primitive or non-PQ finality scheme",
     ErrBridgeProfileClassicalUnderStrict},
    {"classical label on an all-strict bridge",
     [](BridgeProfile& p) { p.PostQuantumEndToEnd = false; },
     "BridgeProfile: field has invalid value: PostQuantumEndToEnd=false but every input is "
     "strict-PQ — do not mislabel a strict bridge as classical",
     ErrBridgeProfileFieldInvalid},
    {"ProfileID is checked before Name",
     [](BridgeProfile& p) {
       // Both fields are now unset, and the expected text names ProfileID; swapping the two checks
       // in Validate would make this row fail.
       p.ProfileID = BridgeProfileIDNone;
       p.Name.clear();
     },
     "BridgeProfile: required field unset: ProfileID is zero", ErrBridgeProfileFieldUnset},
    {"pause scheme is checked before the label",
     [](BridgeProfile& p) {
       // The KZG flag alone would be refused as classical under strict, since the label stays
       // true. The unset pause scheme has to win, which shows that the presence checks run before
       // the label is compared.
       p.BridgePauseScheme = ContractAuthInvalid;
       p.AllowsKZGCommitment = true;
     },
     "BridgeProfile: required field unset: BridgePauseScheme is Invalid",
     ErrBridgeProfileFieldUnset},
};

TEST(BridgeValidateTest, EachRefusalReportsItsMessageAndSentinel) {
  // Every sentinel the header declares, so that each row can also show which ones its error does
  // not match.
  const errors::Sentinel* all[] = {&ErrBridgeProfileNil, &ErrBridgeProfileFieldUnset,
                                   &ErrBridgeProfileFieldInvalid, &ErrBridgeProfileFieldUnknown,
                                   &ErrBridgeProfileClassicalUnderStrict};
  for (const Refusal& c : kRefusals) {
    SCOPED_TRACE(c.name);
    // A fresh copy for each row keeps one edit from leaking into the next.
    BridgeProfile p = StrictBridge();
    c.mutate(p);
    const BridgeProfile before = p;
    const errors::Status got = Validate(&p);
    // Stops the test if Validate accepted the profile, because the lines below read error().
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().Text(), c.text);
    // The right-hand side is true for one address in the list, so the error must match its own
    // sentinel and none of the other four.
    for (const errors::Sentinel* s : all) EXPECT_EQ(got.error().Is(*s), s == &c.sentinel);
    EXPECT_TRUE(p == before);
  }
}

TEST(BridgeValidateTest, AbsentProfileIsTheSentinelItself) {
  const errors::Status got = Validate(nullptr);
  ASSERT_FALSE(got);
  // The text is the sentinel's own, with no colon and detail after it, unlike the refusals in the
  // table: there is no field to name.
  EXPECT_EQ(got.error().Text(), "BridgeProfile: nil profile");
  EXPECT_TRUE(got.error().Is(ErrBridgeProfileNil));
}

TEST(BridgeValidateTest, LabelsThatMatchTheInputsPass) {
  // In each row the declared label agrees with what the inputs imply, true for the first and last
  // rows and false for the others.
  const std::pair<const char*, Mutate> cases[] = {
      {"strict bridge", [](BridgeProfile&) {}},
      {"BLS aggregate, unlabelled",
       [](BridgeProfile& p) {
         // Both edits are needed: with the flag set and the label left true, the profile is the
         // refusal listed in kRefusals.
         p.AllowsBLSAggregate = true;
         p.PostQuantumEndToEnd = false;
       }},
      {"BLS12-381 source, unlabelled",
       [](BridgeProfile& p) {
         p.SourceFinalityScheme = SigSchemeBLS12381;
         p.PostQuantumEndToEnd = false;
       }},
      // Unlisted non-zero values pass the presence checks; they only make the bridge classical.
      {"unlisted values, unlabelled",
       [](BridgeProfile& p) {
         // Several of these sit right beside listed values: 0x44 follows ml-dsa-87 at 0x43, 0x12
         // follows the Keccak policy at 0x11, and 0x41 is 65, one below ContractAuthMLDSA65. A
         // range test in place of the exact lists could let them through as post-quantum.
         p.SourceFinalityScheme = SigSchemeID{0x44};
         p.DestFinalityScheme = SigSchemeID{0xfe};
         p.ProofPolicyID = ProofPolicyID{0x12};
         p.BridgeAdminScheme = ContractAuthID{0x41};
         p.BridgePauseScheme = ContractAuthID{0xff};
         p.PostQuantumEndToEnd = false;
       }},
      {"BLAKE3 hash suite", [](BridgeProfile& p) { p.HashSuiteID = HashSuiteBLAKE3Legacy; }},
  };
  for (const auto& [name, mutate] : cases) {
    BridgeProfile p = StrictBridge();
    mutate(p);
    EXPECT_TRUE(Validate(&p)) << name;
  }
}

TEST(BridgeValidateTest, ImpliedPQNeedsEveryInputStrict) {
  // Each row but the last swaps one strict input for another strict one, so the answer must stay
  // true.
  const std::pair<const char*, Mutate> still_pq[] = {
      {"ml-dsa-44 source", [](BridgeProfile& p) { p.SourceFinalityScheme = SigSchemeMLDSA44; }},
      {"dravel-m-44 destination",
       [](BridgeProfile& p) { p.DestFinalityScheme = SigSchemeDravel44; }},
      {"keccak policy", [](BridgeProfile& p) { p.ProofPolicyID = ProofPolicySTARKFRIKeccak; }},
      {"karn-chain-proof admin",
       [](BridgeProfile& p) { p.BridgeAdminScheme = ContractAuthKarnChainProof; }},
      {"session pause", [](BridgeProfile& p) { p.BridgePauseScheme = ContractAuthSessionPQ; }},
      {"unset label, other hash suite",
       [](BridgeProfile& p) {
         // Neither field is an input of computeImpliedPQ. Validate would refuse this profile,
         // since its label is false while its inputs are strict, so this list is run through
         // computeImpliedPQ alone.
         p.PostQuantumEndToEnd = false;
         p.HashSuiteID = HashSuiteBLAKE3Legacy;
       }},
  };
  // Each row breaks exactly one of the ten conditions joined in computeImpliedPQ, and together the
  // rows cover all ten. Dropping a condition there makes at least one row fail.
  const std::pair<const char*, Mutate> classical[] = {
      {"bls source", [](BridgeProfile& p) { p.SourceFinalityScheme = SigSchemeBLS12381; }},
      {"dravel-r source", [](BridgeProfile& p) { p.SourceFinalityScheme = SigSchemeDravelR; }},
      {"keldra destination", [](BridgeProfile& p) { p.DestFinalityScheme = SigSchemeKeldra; }},
      {"unlisted destination", [](BridgeProfile& p) { p.DestFinalityScheme = SigSchemeID{0x44}; }},
      {"forbidden policy",
       [](BridgeProfile& p) { p.ProofPolicyID = ProofPolicyGroth16BN254Forbid; }},
      {"unlisted policy", [](BridgeProfile& p) { p.ProofPolicyID = ProofPolicyID{0x12}; }},
      {"ECDSA admin", [](BridgeProfile& p) { p.BridgeAdminScheme = ContractAuthECDSAUnsafe; }},
      {"BLS pause", [](BridgeProfile& p) { p.BridgePauseScheme = ContractAuthBLSUnsafe; }},
      {"unlisted pause", [](BridgeProfile& p) { p.BridgePauseScheme = ContractAuthID{0x41}; }},
      {"classical admin", [](BridgeProfile& p) { p.AllowsClassicalAdmin = true; }},
      {"BLS aggregate", [](BridgeProfile& p) { p.AllowsBLSAggregate = true; }},
      {"KZG commitment", [](BridgeProfile& p) { p.AllowsKZGCommitment = true; }},
      {"Groth16 wrap", [](BridgeProfile& p) { p.AllowsGroth16Wrap = true; }},
      {"pairing precompile", [](BridgeProfile& p) { p.AllowsPairingPrecompile = true; }},
  };
  for (const auto& [name, mutate] : still_pq) {
    BridgeProfile p = StrictBridge();
    mutate(p);
    EXPECT_TRUE(computeImpliedPQ(p)) << name;
  }
  for (const auto& [name, mutate] : classical) {
    BridgeProfile p = StrictBridge();
    mutate(p);
    EXPECT_FALSE(computeImpliedPQ(p)) << name;
    // Labelled strict it is refused as classical under strict; unlabelled it passes.
    const errors::Status labelled = Validate(&p);
    // A failed ASSERT leaves the whole test, so later rows would not run; the EXPECT checks report
    // and go on.
    ASSERT_FALSE(labelled) << name;
    EXPECT_TRUE(labelled.error().Is(ErrBridgeProfileClassicalUnderStrict)) << name;
    // The same copy is validated again with only its label changed, so the label alone turns the
    // refusal into a pass.
    p.PostQuantumEndToEnd = false;
    EXPECT_TRUE(Validate(&p)) << name;
  }
}

}  // namespace
}  // namespace qor::config
