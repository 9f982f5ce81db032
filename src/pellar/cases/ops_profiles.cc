// The operations of chain security and bridge profiles: each with its keys, its body, its body
// through qor.h and its random requests (the catalogue's profiles with one field changed).
#include <array>
#include <cstdint>
#include <string>

#include "pellar/cases/c_calls.h"
#include "pellar/cases/ops.h"
#include "pellar/cases/random.h"
#include "pellar/cases/records.h"
#include "pellar/cases/request.h"
#include "qor/consensus/config/bridge_profile.h"
#include "qor/consensus/config/security_profile.h"
#include "qor/consensus/config/security_profile_internal.h"
#include "qor/hex/hex.h"

namespace pellar::cases::ops {

namespace {

constexpr std::string_view kFamily = "profiles";

namespace config = qor::config;
using qor::Bytes;
using qor::errors::Result;

constexpr auto kProfile = records::KeysOf(records::kProfile);
constexpr Key kDigest[] = {Hex("digest", config::kProfileHashSize)};
constexpr auto kBridge = records::KeysOf(records::kBridge);

constexpr std::array kProfileSentinels{&config::ErrProfileFieldUnset,
                                       &config::ErrProfileFieldInvalid,
                                       &config::ErrProfileFieldUnknown};
constexpr std::array kBridgeSentinels{
    &config::ErrBridgeProfileFieldUnset, &config::ErrBridgeProfileFieldInvalid,
    &config::ErrBridgeProfileFieldUnknown, &config::ErrBridgeProfileClassicalUnderStrict};

config::ChainSecurityProfile Profile(const In& in) {
  return records::Read<config::ChainSecurityProfile>(in.row(), records::kProfile);
}

// A chain security profile whose name and lists point into `held`.
struct HeldProfile {
  std::string name;
  Bytes backends, formats;
  qor_chain_security_profile profile{};
};

void ProfileThroughC(const In& in, HeldProfile& held) {
  const auto u8 = [&](std::string_view key) { return static_cast<std::uint8_t>(in.U(key)); };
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
  const std::string& name = in.T("profile_name");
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
  return h.Verdict(qor_bridge_profile_validate(&p, h.get()));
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
      HeldProfile held;
      ProfileThroughC(in, held);
      const Holder h;
      return h.Verdict(qor_profile_validate(&held.profile, h.get()));
    },
    [](Random& r) { return r.ChangedCatalogueCase(kProfileValidate); },
};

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
          records::Read<config::BridgeProfile>(in.row(), records::kBridge);
      return OkOr(config::Validate(&p));
    },
    BridgeProfileValidateThroughC,
    [](Random& r) { return r.ChangedCatalogueCase(kBridgeProfileValidate); },
};

}  // namespace pellar::cases::ops
