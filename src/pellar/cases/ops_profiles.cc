// The operations of chain security and bridge profiles: each with its keys, its body, its body
// through qor.h and its random requests (the catalogue's profiles with one field changed); and
// their cases of the catalogue, profiles.json.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "pellar/cases/c_calls.h"
#include "pellar/cases/catalogue.h"
#include "pellar/cases/ops.h"
#include "pellar/cases/random.h"
#include "pellar/cases/records.h"
#include "pellar/cases/request.h"
#include "pellar/fatal.h"
#include "qor/consensus/config/bridge_profile.h"
#include "qor/consensus/config/profiles.h"
#include "qor/consensus/config/security_profile.h"
#include "qor/consensus/config/security_profile_internal.h"
#include "qor/hex/hex.h"

namespace pellar::cases::ops {

namespace {

namespace config = qor::config;
using qor::Bytes;
using qor::errors::Result;

constexpr std::string_view kFamily = "profiles";

// The keys come from the same field table that reads the profile, so a field added there reaches
// the C++ body by itself. ProfileThroughC lists its fields by hand and must be extended with it.
constexpr auto kProfile = records::KeysOf(records::kProfile);
constexpr Key kDigest[] = {Hex("digest", config::kProfileHashSize)};
constexpr auto kBridge = records::KeysOf(records::kBridge);

// Used for both validation and hashing, because hashing refuses a malformed profile with the same
// errors.
constexpr std::array kProfileSentinels{&config::ErrProfileFieldUnset,
                                       &config::ErrProfileFieldInvalid,
                                       &config::ErrProfileFieldUnknown};
constexpr std::array kBridgeSentinels{
    &config::ErrBridgeProfileFieldUnset, &config::ErrBridgeProfileFieldInvalid,
    &config::ErrBridgeProfileFieldUnknown, &config::ErrBridgeProfileClassicalUnderStrict};

config::ChainSecurityProfile Profile(const In& in) {
  return records::Read<config::ChainSecurityProfile>(in.Inputs(), records::kProfile);
}

// A chain security profile whose name and lists point into `held`.
struct HeldProfile {
  std::string name;
  Bytes backends, formats;
  qor_chain_security_profile profile{};
};

// Fills an object that the caller owns instead of returning one, so the pointers set here stay
// valid after the return.
void ProfileThroughC(const In& in, HeldProfile& held) {
  // The cast keeps the low 8 bits, so a larger value would arrive changed: 256 would become 0. The
  // request's values have to fit the field.
  const auto u8 = [&](std::string_view key) { return static_cast<std::uint8_t>(in.U(key)); };
  // The name and both lists must be in place before their data pointers are taken below; assigning
  // to them later could move the storage and leave the struct pointing at freed memory.
  held.name = in.T("profile_name");
  held.backends = in.H("allowed_proof_backends");
  held.formats = in.H("allowed_proof_formats");
  qor_chain_security_profile& p = held.profile;
  p.profile_id = static_cast<std::uint32_t>(in.U("profile_id"));
  p.profile_name = held.name.data();
  p.profile_name_len = held.name.size();
  p.hash_suite_id = u8("hash_suite_id");
  p.identity_scheme_id = u8("identity_scheme_id");
  p.finality_scheme_id = u8("finality_scheme_id");
  p.high_value_scheme_id = u8("high_value_scheme_id");
  p.proof_policy_id = u8("proof_policy_id");
  p.allowed_proof_backends = held.backends.data();
  p.allowed_proof_backends_len = held.backends.size();
  p.allowed_proof_formats = held.formats.data();
  p.allowed_proof_formats_len = held.formats.size();
  p.min_soundness_bits = static_cast<std::uint16_t>(in.U("min_soundness_bits"));
  p.min_hash_output_bits = static_cast<std::uint16_t>(in.U("min_hash_output_bits"));
  p.require_transparent = in.B("require_transparent");
  p.forbid_pairings = in.B("forbid_pairings");
  p.forbid_kzg = in.B("forbid_kzg");
  p.forbid_trusted_setup = in.B("forbid_trusted_setup");
  p.forbid_classical_snarks = in.B("forbid_classical_snarks");
  p.forbid_dev_proofs = in.B("forbid_dev_proofs");
  p.forbid_fallbacks = in.B("forbid_fallbacks");
  p.wallet_scheme_id = u8("wallet_scheme_id");
  p.tx_scheme_id = u8("tx_scheme_id");
  p.contract_auth_id = u8("contract_auth_id");
  p.key_exchange_id = u8("key_exchange_id");
  p.high_value_kem = u8("high_value_kem");
  p.recovery_scheme_id = u8("recovery_scheme_id");
  p.forbid_ecdsa_wallets = in.B("forbid_ecdsa_wallets");
  p.forbid_ecdsa_contract_auth = in.B("forbid_ecdsa_contract_auth");
  p.forbid_bls_contract_auth = in.B("forbid_bls_contract_auth");
  p.forbid_classical_kem = in.B("forbid_classical_kem");
  p.require_typed_tx_auth = in.B("require_typed_tx_auth");
}

Result<Row> BridgeProfileValidateThroughC(const In& in) {
  const auto u8 = [&](std::string_view key) { return static_cast<std::uint8_t>(in.U(key)); };
  // A reference into the request, which outlives the call, so this profile needs no holder of its
  // own for the name.
  const std::string& name = in.T("profile_name");
  // Designated initializers must follow the order in which the struct declares its fields, and a
  // field left out is set to zero without an error. A new field therefore has to be added here by
  // hand.
  const qor_bridge_profile p{
      .profile_id = static_cast<std::uint32_t>(in.U("profile_id")),
      .name = name.data(),
      .name_len = name.size(),
      .source_finality_scheme = u8("source_finality_scheme"),
      .dest_finality_scheme = u8("dest_finality_scheme"),
      .proof_policy_id = u8("proof_policy_id"),
      .bridge_admin_scheme = u8("bridge_admin_scheme"),
      .bridge_pause_scheme = u8("bridge_pause_scheme"),
      .hash_suite_id = u8("hash_suite_id"),
      .allows_classical_admin = in.B("allows_classical_admin"),
      .allows_bls_aggregate = in.B("allows_bls_aggregate"),
      .allows_kzg_commitment = in.B("allows_kzg_commitment"),
      .allows_groth16_wrap = in.B("allows_groth16_wrap"),
      .allows_pairing_precompile = in.B("allows_pairing_precompile"),
      .post_quantum_end_to_end = in.B("post_quantum_end_to_end"),
  };
  const Holder h;
  return h.Verdict(qor_bridge_profile_validate(&p, h.Get()));
}

}  // namespace

constinit const Operation kProfileValidate{
    "profile_validate",
    kFamily,
    kProfile,
    kOkOut,
    kProfileSentinels,
    [](const In& in) {
      const config::ChainSecurityProfile p = Profile(in);
      return OkOr(config::validateStructural(&p));
    },
    [](const In& in) {
      // Declared here and filled in place, so the name and lists live until the C call has
      // returned.
      HeldProfile held;
      ProfileThroughC(in, held);
      const Holder h;
      return h.Verdict(qor_profile_validate(&held.profile, h.Get()));
    },
    [](Random& r) { return r.ChangedCatalogueCase(kProfileValidate); },
};

// Takes the same input keys as profile_validate, so one set of inputs can serve as a case of both
// operations.
constinit const Operation kProfileHash{
    "profile_hash",
    kFamily,
    kProfile,
    kDigest,
    kProfileSentinels,
    [](const In& in) {
      const config::ChainSecurityProfile p = Profile(in);
      return Then(config::ComputeHash(&p), [](const config::ProfileDigest& d) {
        return Row{{"digest", qor::hex::Encode(d)}};
      });
    },
    [](const In& in) {
      HeldProfile held;
      ProfileThroughC(in, held);
      // The digest is written to a buffer that FixedOut provides, and the held profile is captured
      // by reference, which is valid because the callback runs before this body returns.
      return FixedOut<QOR_PROFILE_DIGEST_SIZE>("digest", [&](std::uint8_t* out, qor_error* err) {
        return qor_profile_compute_hash(&held.profile, out, err);
      });
    },
    [](Random& r) { return r.ChangedCatalogueCase(kProfileHash); },
};

constinit const Operation kBridgeProfileValidate{
    "bridge_profile_validate",
    kFamily,
    kBridge,
    kOkOut,
    kBridgeSentinels,
    [](const In& in) {
      const config::BridgeProfile p =
          records::Read<config::BridgeProfile>(in.Inputs(), records::kBridge);
      return OkOr(config::Validate(&p));
    },
    BridgeProfileValidateThroughC,
    [](Random& r) { return r.ChangedCatalogueCase(kBridgeProfileValidate); },
};

// ---- profiles.json -----------------------------------------------------------------------------

std::vector<Case> ProfileCases() {
  const config::BuiltinRecords& b = pellar::Builtins();
  std::vector<Case> cases;
  // Adds two cases under one name, a validation and a hash of the same inputs. Cases meant for
  // only one of the operations are pushed directly.
  const auto profile = [&](std::string name, const config::ChainSecurityProfile& p) {
    cases.push_back(ops::kProfileValidate.Case(name, ProfileInputs(p)));
    cases.push_back(ops::kProfileHash.Case(name, ProfileInputs(p)));
  };
  const auto bridge = [&](std::string name, const config::BridgeProfile& p) {
    cases.push_back(ops::kBridgeProfileValidate.Case(name, BridgeInputs(p)));
  };
  profile("builtin_strict", b.strictPQProfile);
  profile("builtin_permissive", b.permissiveProfile);
  profile("builtin_fips", b.fipsProfile);
  profile("builtin_fork_classical_compat_unsafe", b.ForkClassicalCompatUnsafeProfile);
  bridge("builtin_strict_pq", b.strictPQBridgeProfile);
  bridge("builtin_classical_compat", b.bridgeClassicalCompat);

  // Lists in another order hash the same; a repeated element does not.
  config::ChainSecurityProfile p = b.strictPQProfile;
  // Changes the order and not the elements, so the digest should equal that of builtin_strict.
  std::reverse(p.AllowedProofBackends.begin(), p.AllowedProofBackends.end());
  // Moves the first two formats to the end. The list must have at least two elements for the
  // iterator to be valid, and more than two for the order to change: {a, b, c} becomes {c, a, b}.
  std::rotate(p.AllowedProofFormats.begin(), p.AllowedProofFormats.begin() + 2,
              p.AllowedProofFormats.end());
  cases.push_back(ops::kProfileHash.Case("strict_lists_reordered", ProfileInputs(p)));
  // Copies a whole profile again, which also undoes the reordering above; each block that reuses p
  // begins in this way.
  p = b.fipsProfile;
  p.AllowedProofBackends = {config::ProofBackendFERXSTARKFRISHA3,
                            config::ProofBackendFERXSTARKFRISHA3};
  cases.push_back(ops::kProfileHash.Case("fips_backend_repeated", ProfileInputs(p)));
  p = b.strictPQProfile;
  // Nothing but the name is replaced, so a digest unlike that of builtin_strict can come only from
  // the name.
  p.ProfileName = "strict";
  cases.push_back(ops::kProfileHash.Case("strict_name_lower_case", ProfileInputs(p)));

  // One mutation per validation rule of the chain security profile, in the order the rules run,
  // each on a profile that passes every earlier rule.
  using Mutation = void (*)(config::ChainSecurityProfile&);
  const std::pair<std::string_view, Mutation> rules[] = {
      {"profile_id_zero", [](auto& q) { q.ProfileID = 0; }},
      {"profile_name_empty", [](auto& q) { q.ProfileName.clear(); }},
      {"hash_suite_none", [](auto& q) { q.HashSuiteID = config::HashSuiteNone; }},
      {"hash_suite_unknown", [](auto& q) { q.HashSuiteID = static_cast<config::HashSuiteID>(3); }},
      {"identity_none", [](auto& q) { q.IdentitySchemeID = config::SigSchemeNone; }},
      {"identity_not_raw_mldsa", [](auto& q) { q.IdentitySchemeID = config::SigSchemeDravel44; }},
      {"finality_none", [](auto& q) { q.FinalitySchemeID = config::SigSchemeNone; }},
      {"finality_not_dravel", [](auto& q) { q.FinalitySchemeID = config::SigSchemeMLDSA65; }},
      {"high_value_none", [](auto& q) { q.HighValueSchemeID = config::SigSchemeNone; }},
      {"high_value_dravel44", [](auto& q) { q.HighValueSchemeID = config::SigSchemeDravel44; }},
      {"proof_policy_none", [](auto& q) { q.ProofPolicyID = config::ProofPolicyNone; }},
      {"proof_policy_forbidden",
       [](auto& q) { q.ProofPolicyID = config::ProofPolicyHaloECForbid; }},
      {"proof_policy_not_pq",
       [](auto& q) { q.ProofPolicyID = static_cast<config::ProofPolicyID>(0x12); }},
      {"backends_empty", [](auto& q) { q.AllowedProofBackends.clear(); }},
      {"backend_none_second",
       [](auto& q) {
         // A valid backend comes first, so the check has to go past the first element. The none
         // value stands before the forbidden one, and the next case turns that order round.
         q.AllowedProofBackends = {config::ProofBackendRISC0SuccinctSTARK, config::ProofBackendNone,
                                   config::ProofBackendKZGWrapForbid};
       }},
      {"backend_forbidden_first",
       [](auto& q) {
         // Together with the case before, this fixes that elements are judged one by one in list
         // order. A check that looked through the whole list for none values first would report
         // the wrong element here.
         q.AllowedProofBackends = {config::ProofBackendKZGWrapForbid, config::ProofBackendNone};
       }},
      {"backend_dev_only",
       [](auto& q) { q.AllowedProofBackends = {config::ProofBackendRISC0RawSTARKDev}; }},
      {"formats_empty", [](auto& q) { q.AllowedProofFormats.clear(); }},
      {"format_none",
       [](auto& q) {
         q.AllowedProofFormats = {config::ProofFormatSTARKFRIBinaryV1, config::ProofFormatNone};
       }},
      {"format_forbidden",
       [](auto& q) { q.AllowedProofFormats = {config::ProofFormatGroth16WrappedForbid}; }},
      {"soundness_127", [](auto& q) { q.MinSoundnessBits = 127; }},
      {"hash_output_255", [](auto& q) { q.MinHashOutputBits = 255; }},
      {"no_forbid_flag",
       [](auto& q) {
         // Clears the six flags that the rule looks at. The other forbid flags, such as
         // ForbidECDSAWallets, keep their strict values because they are not part of it.
         q.ForbidPairings = q.ForbidKZG = q.ForbidTrustedSetup = q.ForbidClassicalSNARKs = false;
         q.ForbidDevProofs = q.ForbidFallbacks = false;
       }},
      {"wallet_invalid", [](auto& q) { q.WalletSchemeID = config::WalletSchemeInvalid; }},
      {"wallet_unknown",
       [](auto& q) { q.WalletSchemeID = static_cast<config::WalletSchemeID>(65); }},
      {"tx_invalid", [](auto& q) { q.TxSchemeID = config::TxSchemeInvalid; }},
      {"tx_unknown", [](auto& q) { q.TxSchemeID = static_cast<config::TxSchemeID>(145); }},
      {"contract_auth_invalid", [](auto& q) { q.ContractAuthID = config::ContractAuthInvalid; }},
      {"contract_auth_unknown",
       [](auto& q) { q.ContractAuthID = static_cast<config::ContractAuthID>(34); }},
      {"key_exchange_invalid", [](auto& q) { q.KeyExchangeID = config::KeyExchangeInvalid; }},
      {"key_exchange_unknown",
       [](auto& q) { q.KeyExchangeID = static_cast<config::KeyExchangeID>(3); }},
      {"high_value_kem_invalid", [](auto& q) { q.HighValueKEM = config::KeyExchangeInvalid; }},
      {"high_value_kem_unknown",
       [](auto& q) { q.HighValueKEM = static_cast<config::KeyExchangeID>(0xff); }},
      {"recovery_invalid", [](auto& q) { q.RecoverySchemeID = config::RecoverySchemeInvalid; }},
      {"recovery_unknown",
       [](auto& q) { q.RecoverySchemeID = static_cast<config::RecoverySchemeID>(4); }},
      {"recovery_none_with_dravel65",
       [](auto& q) {
         // This rule joins two fields, so both are set: having no recovery scheme is refused
         // beside this high-value scheme, while recovery_none_with_dravel87 below changes the
         // recovery scheme alone and passes.
         q.RecoverySchemeID = config::RecoverySchemeNone;
         q.HighValueSchemeID = config::SigSchemeDravel65;
       }},
  };
  for (const auto& [name, mutate] : rules) {
    // A fresh copy each time, so that one mutation never carries over into the next case and each
    // refusal has a single cause.
    p = b.strictPQProfile;
    mutate(p);
    cases.push_back(ops::kProfileValidate.Case(name, ProfileInputs(p)));
  }
  // Passing edges, and the hash of a refused profile.
  const std::pair<std::string_view, Mutation> passing[] = {
      {"soundness_128_hash_output_256",
       [](auto& q) {
         // The lowest accepted values: the rules above refuse 127 and 255, each one below.
         q.MinSoundnessBits = 128;
         q.MinHashOutputBits = 256;
       }},
      {"unlisted_format_passes",
       [](auto& q) { q.AllowedProofFormats = {static_cast<config::ProofFormatID>(200)}; }},
      {"recovery_none_with_dravel87",
       [](auto& q) { q.RecoverySchemeID = config::RecoverySchemeNone; }},
      {"classical_values_pass",
       [](auto& q) {
         // Structural validation asks whether a value is known, not whether it is classical, so
         // these three pass although their names end in Unsafe.
         q.WalletSchemeID = config::WalletSchemeECDSAUnsafe;
         q.ContractAuthID = config::ContractAuthBLSUnsafe;
         q.KeyExchangeID = config::KeyExchangeX25519Unsafe;
       }},
      {"only_forbid_ecdsa_wallets_fails_no_forbid_flag",
       [](auto& q) {
         q.ForbidPairings = q.ForbidKZG = q.ForbidTrustedSetup = q.ForbidClassicalSNARKs = false;
         q.ForbidDevProofs = q.ForbidFallbacks = false;
         // In spite of the table's name, this case is a refusal: a wallet flag does not count
         // among the six cleared above, so the profile still has no forbid flag that the rule
         // accepts. Going through `profile`, it records the refusal of the hash too.
         q.ForbidECDSAWallets = true;
       }},
  };
  for (const auto& [name, mutate] : passing) {
    p = b.strictPQProfile;
    mutate(p);
    profile(std::string(name), p);
  }
  // Starts again from the strict profile, since p still holds the last mutation. The rules table
  // has the same empty list for validation; this case records what hashing does with it.
  p = b.strictPQProfile;
  p.AllowedProofBackends.clear();
  cases.push_back(ops::kProfileHash.Case("refused_backends_empty", ProfileInputs(p)));

  using BridgeMutation = void (*)(config::BridgeProfile&);
  // The first rows break one field each. The later ones set the PostQuantumEndToEnd label against
  // the other fields: three put an unfit scheme or flag under the label, and the last drops the
  // label from inputs that deserve it.
  const std::pair<std::string_view, BridgeMutation> bridge_rules[] = {
      {"profile_id_zero", [](auto& q) { q.ProfileID = 0; }},
      {"name_empty", [](auto& q) { q.Name.clear(); }},
      {"source_none", [](auto& q) { q.SourceFinalityScheme = config::SigSchemeNone; }},
      {"dest_none", [](auto& q) { q.DestFinalityScheme = config::SigSchemeNone; }},
      {"hash_suite_none", [](auto& q) { q.HashSuiteID = config::HashSuiteNone; }},
      {"hash_suite_unknown", [](auto& q) { q.HashSuiteID = static_cast<config::HashSuiteID>(3); }},
      {"proof_policy_none", [](auto& q) { q.ProofPolicyID = config::ProofPolicyNone; }},
      {"admin_invalid", [](auto& q) { q.BridgeAdminScheme = config::ContractAuthInvalid; }},
      {"pause_invalid", [](auto& q) { q.BridgePauseScheme = config::ContractAuthInvalid; }},
      {"labelled_pq_with_bls_aggregate", [](auto& q) { q.AllowsBLSAggregate = true; }},
      {"labelled_pq_with_classical_admin_scheme",
       [](auto& q) { q.BridgeAdminScheme = config::ContractAuthECDSAUnsafe; }},
      {"labelled_pq_with_unlisted_source",
       [](auto& q) { q.SourceFinalityScheme = static_cast<config::SigSchemeID>(0x99); }},
      {"strict_inputs_not_labelled", [](auto& q) { q.PostQuantumEndToEnd = false; }},
  };
  for (const auto& [name, mutate] : bridge_rules) {
    config::BridgeProfile q = b.strictPQBridgeProfile;
    mutate(q);
    bridge(std::string(name), q);
  }
  config::BridgeProfile q = b.strictPQBridgeProfile;
  // The same flag as in labelled_pq_with_bls_aggregate, but with the label dropped as well. Both
  // changes are needed: either one alone is a case in the table above.
  q.AllowsBLSAggregate = true;
  q.PostQuantumEndToEnd = false;
  bridge("bls_aggregate_not_labelled_passes", q);
  // Copied anew so that AllowsBLSAggregate goes back to its strict value and the source scheme is
  // the only classical part.
  q = b.strictPQBridgeProfile;
  q.SourceFinalityScheme = config::SigSchemeBLS12381;
  q.PostQuantumEndToEnd = false;
  bridge("bls_source_not_labelled_passes", q);
  // The opposite approach: a classical profile, left as built in, is given the label, where the
  // earlier cases put something classical into the strict one.
  q = b.bridgeClassicalCompat;
  q.PostQuantumEndToEnd = true;
  bridge("classical_compat_labelled_pq", q);
  return cases;
}

}  // namespace pellar::cases::ops
