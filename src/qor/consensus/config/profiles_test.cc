/*
 * Pins the built-in records and the checks that admit them. The chain profiles are compared
 * through their digests, which cover their fields, and the bridges value by value. The start-up
 * checks are then run again on altered copies of the records, to show that they work on their
 * argument, in which order they go and what text a failure carries. The shared records from
 * Builtins() are const, so a test that needs a change copies them first.
 */
#include "qor/consensus/config/profiles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "qor/consensus/config/bridge_profile_internal.h"
#include "qor/consensus/config/profiles_internal.h"
#include "qor/hex/hex.h"

namespace qor::config {
namespace {

// The four digests, also computed from the record tables by an independent TupleHash256.
constexpr const char* kStrictDigest =
    "383166186a4470a120bb99dddfd1c9aad47f614871cbe58d716ade4ac1b5674da73c4b8260a3c1dd2751e894247b67"
    "db";
constexpr const char* kPermissiveDigest =
    "f77ef052bb5dbae1591e28888444b9ba57ea5e2bee64c6d6c08464a7edf2d5f6ec0385db929e6863d2ec9d927c605a"
    "94";
constexpr const char* kFIPSDigest =
    "2a6bcbb747e0fe399683693e04b64c21cf2926810a2b9d60109e299b6021f4ea980e8227b3f3686e4d0a7d09b8bca3"
    "86";
constexpr const char* kForkDigest =
    "af62544d4172af111f2f104ac6baae9539965cfa180545312974162ac0acbb64c2bd853743d0f6178dc4639048ba11"
    "cd";

TEST(BuiltinProfilesTest, StartupChecksStoreEachDigest) {
  const auto checked = Builtins();
  ASSERT_TRUE(checked) << checked.error().Text();
  // The first star unwraps the Result, the second follows the pointer to the shared records.
  const BuiltinRecords& r = **checked;
  const std::pair<const ChainSecurityProfile*, const char*> cases[] = {
      {&r.strictPQProfile, kStrictDigest},
      {&r.permissiveProfile, kPermissiveDigest},
      {&r.fipsProfile, kFIPSDigest},
      {&r.ForkClassicalCompatUnsafeProfile, kForkDigest},
  };
  // A set drops equal digests, so a size of 4 at the end proves that no two profiles share one.
  std::set<ProfileDigest> distinct;
  for (const auto& [profile, digest] : cases) {
    SCOPED_TRACE(profile->ProfileName);
    EXPECT_EQ(hex::Encode(profile->ProfileHash), digest);
    // Hashing a record whose ProfileHash is already filled must give the stored value again, which
    // holds only while that field stays out of the tuple.
    EXPECT_EQ(ComputeHash(profile).value(), profile->ProfileHash);
    distinct.insert(profile->ProfileHash);
  }
  EXPECT_EQ(distinct.size(), 4u);

  // Once per process: later calls give the same records, unchanged.
  const ChainSecurityProfile strict = r.strictPQProfile;
  // Compares addresses, not contents: a second call must not build another set of records. The
  // copy taken before it then shows that the contents did not change either.
  EXPECT_EQ(*Builtins(), &r);
  EXPECT_TRUE(r.strictPQProfile == strict);

  // STRICT and PERMISSIVE share their lists' contents, not their digests.
  EXPECT_EQ(r.strictPQProfile.AllowedProofBackends, r.permissiveProfile.AllowedProofBackends);
  EXPECT_EQ(r.strictPQProfile.AllowedProofFormats, r.permissiveProfile.AllowedProofFormats);
  // The lists are equal, so the difference comes from the other elements: identifier, name,
  // high-value scheme and flags.
  EXPECT_NE(r.strictPQProfile.ProfileHash, r.permissiveProfile.ProfileHash);
}

TEST(BuiltinProfilesTest, ForkProfileIdentity) {
  // The reference is to the record in static storage, not into the temporary Result, so it stays
  // valid after this statement.
  const ChainSecurityProfile& fork = (*Builtins())->ForkClassicalCompatUnsafeProfile;
  EXPECT_EQ(fork.ProfileID, ForkClassicalCompatUnsafeProfileID);
  EXPECT_EQ(fork.ProfileName, "FORK_CLASSICAL_COMPAT_UNSAFE");
}

// Bridge profiles are not hashed, so their values are pinned here.
TEST(BuiltinProfilesTest, BridgeProfiles) {
  const BuiltinRecords& r = **Builtins();
  // Written with plain numbers instead of the named constants, so that renumbering a constant
  // fails here; with names on both sides the two would move together. The five Allows* flags are
  // left to their defaults, which must equal the false values in the record.
  const BridgeProfile strict = {
      .ProfileID = 1,
      .Name = "QOR_STRICT_PQ_BRIDGE",
      .SourceFinalityScheme = SigSchemeID{82},
      .DestFinalityScheme = SigSchemeID{82},
      .ProofPolicyID = ProofPolicyID{16},
      .BridgeAdminScheme = ContractAuthID{67},
      .BridgePauseScheme = ContractAuthID{32},
      .HashSuiteID = HashSuiteID{1},
      .PostQuantumEndToEnd = true,
  };
  const BridgeProfile classical = {
      .ProfileID = 144,
      .Name = "BRIDGE_CLASSICAL_COMPAT_UNSAFE",
      .SourceFinalityScheme = SigSchemeID{16},
      .DestFinalityScheme = SigSchemeID{82},
      .ProofPolicyID = ProofPolicyID{16},
      .BridgeAdminScheme = ContractAuthID{144},
      .BridgePauseScheme = ContractAuthID{144},
      .HashSuiteID = HashSuiteID{1},
      .AllowsClassicalAdmin = true,
      .AllowsBLSAggregate = true,
      .AllowsKZGCommitment = true,
      .AllowsGroth16Wrap = true,
      .AllowsPairingPrecompile = true,
      .PostQuantumEndToEnd = false,
  };
  EXPECT_TRUE(r.strictPQBridgeProfile == strict);
  EXPECT_TRUE(r.bridgeClassicalCompat == classical);
  // The answer derived from the fields must agree with the declared PostQuantumEndToEnd, true for
  // the one bridge and false for the other.
  EXPECT_TRUE(computeImpliedPQ(r.strictPQBridgeProfile));
  EXPECT_FALSE(computeImpliedPQ(r.bridgeClassicalCompat));
  EXPECT_TRUE(Validate(&r.strictPQBridgeProfile));
  // A classical bridge is valid as long as it does not claim to be post-quantum; the same record
  // with that claim is refused in the failure cases below.
  EXPECT_TRUE(Validate(&r.bridgeClassicalCompat));
}

TEST(StartupChecksTest, RunOverTheRecordsTheyAreGiven) {
  // A copy by value: clearing digests and renaming a profile in it cannot reach the process-wide
  // records, as the last expectation confirms.
  BuiltinRecords c = **Builtins();
  for (ChainSecurityProfile* p : {&c.strictPQProfile, &c.permissiveProfile, &c.fipsProfile,
                                  &c.ForkClassicalCompatUnsafeProfile}) {
    // Cleared first, so a digest found afterwards must have been written by this run and not
    // copied along.
    p->ProfileHash = {};
  }
  // Still a valid profile, but the name is hashed, so its digest must move away from kFIPSDigest.
  c.fipsProfile.ProfileName = "FIPS-2";
  ASSERT_TRUE(RunStartupChecks(c));
  EXPECT_EQ(hex::Encode(c.strictPQProfile.ProfileHash), kStrictDigest);
  EXPECT_EQ(hex::Encode(c.ForkClassicalCompatUnsafeProfile.ProfileHash), kForkDigest);
  EXPECT_EQ(c.fipsProfile.ProfileHash, ComputeHash(&c.fipsProfile).value());
  EXPECT_NE(hex::Encode(c.fipsProfile.ProfileHash), kFIPSDigest);
  EXPECT_EQ(hex::Encode((*Builtins())->fipsProfile.ProfileHash), kFIPSDigest);
}

TEST(StartupChecksTest, TheFirstFailingRecordEndsThemWithItsText) {
  struct Case {
    const char* name;
    void (*mutate)(BuiltinRecords&);
    const char* message;
  };
  const Case cases[] = {
      {"FIPS without back-ends",
       [](BuiltinRecords& c) { c.fipsProfile.AllowedProofBackends.clear(); },
       "ChainSecurityProfile.MustComputeHash: ChainSecurityProfile.ComputeHash: "
       "ChainSecurityProfile: required field unset: AllowedProofBackends is empty"},
      {"strict bridge allowing BLS aggregates",
       [](BuiltinRecords& c) { c.strictPQBridgeProfile.AllowsBLSAggregate = true; },
       "BridgeProfile \"QOR_STRICT_PQ_BRIDGE\" failed Validate: BridgeProfile: strict-PQ profile "
       "cannot allow classical primitive: PostQuantumEndToEnd=true but profile carries a "
       "classical primitive or non-PQ finality scheme"},
      // Both bridges are checked before any profile is hashed, and the profiles in their order.
      {"a broken bridge comes before a broken profile",
       [](BuiltinRecords& c) {
         // Two records are broken at once. The message names the bridge although it is the second
         // one, which shows that both bridges come before the first profile.
         c.strictPQProfile.ProfileID = 0;
         c.bridgeClassicalCompat.PostQuantumEndToEnd = true;
       },
       "BridgeProfile \"BRIDGE_CLASSICAL_COMPAT_UNSAFE\" failed Validate: BridgeProfile: "
       "strict-PQ profile cannot allow classical primitive: PostQuantumEndToEnd=true but profile "
       "carries a classical primitive or non-PQ finality scheme"},
      {"a bridge's name is quoted",
       [](BuiltinRecords& c) {
         // The name holds quotes, a backslash and a line break; %q escapes each of them, so the
         // message stays on one line.
         c.bridgeClassicalCompat.Name = "say \"hi\"\\\n";
         c.bridgeClassicalCompat.ProfileID = BridgeProfileIDNone;
       },
       "BridgeProfile \"say \\\"hi\\\"\\\\\\n\" failed Validate: BridgeProfile: "
       "required field unset: ProfileID is zero"},
      {"PERMISSIVE comes before FIPS",
       [](BuiltinRecords& c) {
         c.fipsProfile.AllowedProofBackends.clear();
         // PERMISSIVE has dravel-m-65 for high-value roots, so dropping its recovery scheme is an
         // error; the same change to FIPS, with dravel-m-87, would pass this rule. FIPS is broken
         // too, yet the earlier record is the one reported.
         c.permissiveProfile.RecoverySchemeID = RecoverySchemeNone;
       },
       "ChainSecurityProfile.MustComputeHash: ChainSecurityProfile.ComputeHash: "
       "ChainSecurityProfile: field has invalid value: RecoverySchemeNone requires "
       "HighValueSchemeID ∈ {Dravel-M-87, ML-DSA-87}; got dravel-m-65"},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    // Each case starts from a fresh copy, so the damage done by one does not carry over into the
    // next.
    BuiltinRecords c = **Builtins();
    tc.mutate(c);
    const auto checked = RunStartupChecks(c);
    ASSERT_FALSE(checked);
    EXPECT_EQ(checked.error().Text(), tc.message);
  }
}

}  // namespace
}  // namespace qor::config
