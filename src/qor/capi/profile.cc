// The C interface's chain security and bridge profiles: validation, the canonical hash and the
// built-in records.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "qor/capi/boundary_internal.h"
#include "qor/consensus/config/bridge_profile.h"
#include "qor/consensus/config/profiles.h"
#include "qor/consensus/config/security_profile.h"
#include "qor/consensus/config/security_profile_internal.h"
#include "qor/qor.h"

namespace {

namespace config = qor::config;
using qor::capi::Call;
using qor::capi::FitsSize;
using qor::capi::Missing;

// Carries security and bridge profiles across the C boundary in both directions. Inbound, a
// caller's struct has its lengths and pointers checked, is copied into a library object and is
// then validated or hashed by the library. Outbound, a built-in record is picked by number and
// described in a C struct whose name and list pointers borrow the record's own storage. The entry
// points share one shape: a Call carries the function name and error holder, and the body runs
// inside its Run. The assertion ties the digest buffer size promised to callers to the library's
// hash size, so the two can't drift apart.
static_assert(QOR_PROFILE_DIGEST_SIZE == config::kProfileHashSize);

// The library's profile from the caller's, or a bad argument for a NULL name or list that has a
// length.
qor_status Profile(Call& c, const qor_chain_security_profile& in, config::ChainSecurityProfile& p) {
  // The length checks come before the casts below, because a cast would silently cut a length
  // wider than size_t: where size_t has 32 bits, 4294967297 would become 1 and pass as a short
  // list.
  if (!FitsSize(in.profile_name_len)) return c.BadArgument("profile_name_len is too large");
  if (!FitsSize(in.allowed_proof_backends_len))
    return c.BadArgument("allowed_proof_backends_len is too large");
  if (!FitsSize(in.allowed_proof_formats_len))
    return c.BadArgument("allowed_proof_formats_len is too large");
  const auto name_len = static_cast<std::size_t>(in.profile_name_len);
  const auto backends_len = static_cast<std::size_t>(in.allowed_proof_backends_len);
  const auto formats_len = static_cast<std::size_t>(in.allowed_proof_formats_len);
  // The pointer tests need the converted lengths, since NULL is refused only together with a
  // non-zero length. An empty list may therefore arrive as NULL with length 0. Nothing is written
  // to `p` until these checks have passed.
  if (Missing(in.profile_name, name_len)) return c.BadArgument("profile_name is NULL");
  if (Missing(in.allowed_proof_backends, backends_len))
    return c.BadArgument("allowed_proof_backends is NULL");
  if (Missing(in.allowed_proof_formats, formats_len))
    return c.BadArgument("allowed_proof_formats is NULL");
  p.ProfileID = in.profile_id;
  p.ProfileName.assign(in.profile_name, name_len);
  std::copy(std::begin(in.profile_hash), std::end(in.profile_hash), p.ProfileHash.begin());
  // Braces turn the raw number into the enumeration without looking for a matching enumerator, so
  // an unknown identifier gets through here unchanged and is left for the library's validation to
  // judge. Fields of the same enumeration type, such as the three signature schemes, can be
  // swapped without a compile error.
  p.HashSuiteID = config::HashSuiteID{in.hash_suite_id};
  p.IdentitySchemeID = config::SigSchemeID{in.identity_scheme_id};
  p.FinalitySchemeID = config::SigSchemeID{in.finality_scheme_id};
  p.HighValueSchemeID = config::SigSchemeID{in.high_value_scheme_id};
  p.ProofPolicyID = config::ProofPolicyID{in.proof_policy_id};
  // The entries are appended, so `p` must arrive with empty lists; the callers here pass a newly
  // constructed profile. Order and duplicates are kept as given, and a length of 0 never touches
  // the pointer.
  for (std::size_t i = 0; i < backends_len; ++i)
    p.AllowedProofBackends.push_back(config::ProofBackendID{in.allowed_proof_backends[i]});
  for (std::size_t i = 0; i < formats_len; ++i)
    p.AllowedProofFormats.push_back(config::ProofFormatID{in.allowed_proof_formats[i]});
  p.MinSoundnessBits = in.min_soundness_bits;
  p.MinHashOutputBits = in.min_hash_output_bits;
  p.RequireTransparent = in.require_transparent;
  p.ForbidPairings = in.forbid_pairings;
  p.ForbidKZG = in.forbid_kzg;
  p.ForbidTrustedSetup = in.forbid_trusted_setup;
  p.ForbidClassicalSNARKs = in.forbid_classical_snarks;
  p.ForbidDevProofs = in.forbid_dev_proofs;
  p.ForbidFallbacks = in.forbid_fallbacks;
  p.WalletSchemeID = config::WalletSchemeID{in.wallet_scheme_id};
  p.TxSchemeID = config::TxSchemeID{in.tx_scheme_id};
  p.ContractAuthID = config::ContractAuthID{in.contract_auth_id};
  p.KeyExchangeID = config::KeyExchangeID{in.key_exchange_id};
  p.HighValueKEM = config::KeyExchangeID{in.high_value_kem};
  p.RecoverySchemeID = config::RecoverySchemeID{in.recovery_scheme_id};
  p.ForbidECDSAWallets = in.forbid_ecdsa_wallets;
  p.ForbidECDSAContractAuth = in.forbid_ecdsa_contract_auth;
  p.ForbidBLSContractAuth = in.forbid_bls_contract_auth;
  p.ForbidClassicalKEM = in.forbid_classical_kem;
  p.RequireTypedTxAuth = in.require_typed_tx_auth;
  return QOR_OK;
}

// The caller's view of a profile that lives as long as `p`.
qor_chain_security_profile ProfileOut(const config::ChainSecurityProfile& p) {
  // Starting from a zeroed struct means that a field added to the C struct but not yet assigned
  // here reads as zero, not as an indeterminate value.
  qor_chain_security_profile out{};
  out.profile_id = p.ProfileID;
  // The name is borrowed, not copied: the caller gets nothing to free, and the pointer holds only
  // while `p` lives and its name is unchanged. Passing a temporary profile would leave the result
  // dangling.
  out.profile_name = p.ProfileName.data();
  out.profile_name_len = p.ProfileName.size();
  std::copy(p.ProfileHash.begin(), p.ProfileHash.end(), out.profile_hash);
  out.hash_suite_id = p.HashSuiteID;
  out.identity_scheme_id = p.IdentitySchemeID;
  out.finality_scheme_id = p.FinalitySchemeID;
  out.high_value_scheme_id = p.HighValueSchemeID;
  out.proof_policy_id = p.ProofPolicyID;
  // The identifier types are enumerations over std::uint8_t, read here as their bytes.
  static_assert(sizeof(config::ProofBackendID) == 1 && sizeof(config::ProofFormatID) == 1);
  // The list is exposed in place, which works only while an identifier takes exactly one byte; a
  // wider type would make the byte count and the element count differ. For an empty list the
  // pointer may or may not be null, so a reader must go by the length.
  out.allowed_proof_backends = reinterpret_cast<const std::uint8_t*>(p.AllowedProofBackends.data());
  out.allowed_proof_backends_len = p.AllowedProofBackends.size();
  out.allowed_proof_formats = reinterpret_cast<const std::uint8_t*>(p.AllowedProofFormats.data());
  out.allowed_proof_formats_len = p.AllowedProofFormats.size();
  out.min_soundness_bits = p.MinSoundnessBits;
  out.min_hash_output_bits = p.MinHashOutputBits;
  out.require_transparent = p.RequireTransparent;
  out.forbid_pairings = p.ForbidPairings;
  out.forbid_kzg = p.ForbidKZG;
  out.forbid_trusted_setup = p.ForbidTrustedSetup;
  out.forbid_classical_snarks = p.ForbidClassicalSNARKs;
  out.forbid_dev_proofs = p.ForbidDevProofs;
  out.forbid_fallbacks = p.ForbidFallbacks;
  out.wallet_scheme_id = p.WalletSchemeID;
  out.tx_scheme_id = p.TxSchemeID;
  out.contract_auth_id = p.ContractAuthID;
  out.key_exchange_id = p.KeyExchangeID;
  out.high_value_kem = p.HighValueKEM;
  out.recovery_scheme_id = p.RecoverySchemeID;
  out.forbid_ecdsa_wallets = p.ForbidECDSAWallets;
  out.forbid_ecdsa_contract_auth = p.ForbidECDSAContractAuth;
  out.forbid_bls_contract_auth = p.ForbidBLSContractAuth;
  out.forbid_classical_kem = p.ForbidClassicalKEM;
  out.require_typed_tx_auth = p.RequireTypedTxAuth;
  return out;
}

// Follows the same order as Profile: the length is checked, then cast, then the name pointer is
// tested, and only then is `p` written. There are no lists, so a filled `p` could be reused
// without old entries piling up.
qor_status Bridge(Call& c, const qor_bridge_profile& in, config::BridgeProfile& p) {
  if (!FitsSize(in.name_len)) return c.BadArgument("name_len is too large");
  const auto name_len = static_cast<std::size_t>(in.name_len);
  if (Missing(in.name, name_len)) return c.BadArgument("name is NULL");
  p.ProfileID = in.profile_id;
  p.Name.assign(in.name, name_len);
  p.SourceFinalityScheme = config::SigSchemeID{in.source_finality_scheme};
  p.DestFinalityScheme = config::SigSchemeID{in.dest_finality_scheme};
  p.ProofPolicyID = config::ProofPolicyID{in.proof_policy_id};
  p.BridgeAdminScheme = config::ContractAuthID{in.bridge_admin_scheme};
  p.BridgePauseScheme = config::ContractAuthID{in.bridge_pause_scheme};
  p.HashSuiteID = config::HashSuiteID{in.hash_suite_id};
  p.AllowsClassicalAdmin = in.allows_classical_admin;
  p.AllowsBLSAggregate = in.allows_bls_aggregate;
  p.AllowsKZGCommitment = in.allows_kzg_commitment;
  p.AllowsGroth16Wrap = in.allows_groth16_wrap;
  p.AllowsPairingPrecompile = in.allows_pairing_precompile;
  p.PostQuantumEndToEnd = in.post_quantum_end_to_end;
  return QOR_OK;
}

// The name still points into `p`, so this is only for records that outlive the caller's use of the
// result. Designated initializers must follow the declaration order of the C struct, so a field
// moved there has to move here too.
qor_bridge_profile BridgeOut(const config::BridgeProfile& p) {
  return {
      .profile_id = p.ProfileID,
      .name = p.Name.data(),
      .name_len = p.Name.size(),
      .source_finality_scheme = p.SourceFinalityScheme,
      .dest_finality_scheme = p.DestFinalityScheme,
      .proof_policy_id = p.ProofPolicyID,
      .bridge_admin_scheme = p.BridgeAdminScheme,
      .bridge_pause_scheme = p.BridgePauseScheme,
      .hash_suite_id = p.HashSuiteID,
      .allows_classical_admin = p.AllowsClassicalAdmin,
      .allows_bls_aggregate = p.AllowsBLSAggregate,
      .allows_kzg_commitment = p.AllowsKZGCommitment,
      .allows_groth16_wrap = p.AllowsGroth16Wrap,
      .allows_pairing_precompile = p.AllowsPairingPrecompile,
      .post_quantum_end_to_end = p.PostQuantumEndToEnd,
  };
}

// Turns the library's verdict into a C status: success goes through Ok, and a refusal goes through
// Refuse, which looks up the status of the outermost sentinel and keeps the error's text.
qor_status Judged(Call& c, const qor::errors::Status& s) {
  return s ? c.Ok() : c.Refuse(s.error());
}

}  // namespace

extern "C" {

qor_status qor_profile_validate(const qor_chain_security_profile* profile, qor_error* err) {
  Call c("qor_profile_validate", err);
  return c.Run([&] {
    // NULL is handed on to the library on purpose, so the caller receives the library's own
    // verdict on an absent profile and not a bad-argument status.
    if (profile == nullptr) return Judged(c, config::validateStructural(nullptr));
    config::ChainSecurityProfile p;
    // A failed conversion has already been reported through `c`, so its status is returned as it
    // is; judging the half-checked `p` would replace that report.
    if (const qor_status s = Profile(c, *profile, p); s != QOR_OK) return s;
    return Judged(c, config::validateStructural(&p));
  });
}

qor_status qor_profile_compute_hash(const qor_chain_security_profile* profile,
                                    uint8_t digest_out[QOR_PROFILE_DIGEST_SIZE], qor_error* err) {
  Call c("qor_profile_compute_hash", err);
  return c.Run([&] {
    // The output pointer is tested first, so a call with both pointers NULL is told about
    // digest_out and not about the profile.
    if (Missing(digest_out)) return c.BadArgument("digest_out is NULL");
    config::ChainSecurityProfile p;
    if (profile != nullptr) {
      if (const qor_status s = Profile(c, *profile, p); s != QOR_OK) return s;
    }
    // `p` is filled only when the caller gave a profile. Passing its address regardless would hash
    // a default-constructed profile in place of NULL, so the null pointer is kept and ComputeHash
    // decides.
    const auto digest = config::ComputeHash(profile != nullptr ? &p : nullptr);
    // Returning here leaves digest_out untouched when the library refuses; the copy below runs
    // only with a complete digest.
    if (!digest) return c.Refuse(digest.error());
    std::copy(digest->begin(), digest->end(), digest_out);
    return c.Ok();
  });
}

qor_status qor_bridge_profile_validate(const qor_bridge_profile* profile, qor_error* err) {
  Call c("qor_bridge_profile_validate", err);
  return c.Run([&] {
    if (profile == nullptr) return Judged(c, config::Validate(nullptr));
    config::BridgeProfile p;
    if (const qor_status s = Bridge(c, *profile, p); s != QOR_OK) return s;
    return Judged(c, config::Validate(&p));
  });
}

qor_status qor_builtin_profile(int which, qor_chain_security_profile* out, qor_error* err) {
  Call c("qor_builtin_profile", err);
  return c.Run([&] {
    if (Missing(out)) return c.BadArgument("out is NULL");
    const auto records = config::Builtins();
    if (!records) return c.Refuse(records.error());
    // The first star unwraps the result and the second follows the pointer inside it. Binding a
    // reference avoids a copy, which matters because the struct written to `out` points into this
    // record; a local copy would be gone when the call returns.
    const config::BuiltinRecords& b = **records;
    const config::ChainSecurityProfile* p = nullptr;
    switch (which) {
      case QOR_PROFILE_STRICT_PQ:
        p = &b.strictPQProfile;
        break;
      case QOR_PROFILE_PERMISSIVE:
        p = &b.permissiveProfile;
        break;
      case QOR_PROFILE_FIPS:
        p = &b.fipsProfile;
        break;
      case QOR_PROFILE_FORK_CLASSICAL_COMPAT_UNSAFE:
        p = &b.ForkClassicalCompatUnsafeProfile;
        break;
      default:
        // An unlisted number is refused with the number in the text, for example "no built-in
        // profile 99", and `out` stays unwritten. Since this branch returns and each case sets
        // `p`, the pointer is not null after the switch.
        return c.BadArgument(qor::errors::Errorf("no built-in profile %d", which).Text());
    }
    *out = ProfileOut(*p);
    return c.Ok();
  });
}

qor_status qor_builtin_bridge_profile(int which, qor_bridge_profile* out, qor_error* err) {
  Call c("qor_builtin_bridge_profile", err);
  return c.Run([&] {
    if (Missing(out)) return c.BadArgument("out is NULL");
    const auto records = config::Builtins();
    if (!records) return c.Refuse(records.error());
    const config::BuiltinRecords& b = **records;
    // Each case fills `out` and returns at once, so no code follows the switch. As with the
    // security profiles, the name in the result is borrowed from the built-in record.
    switch (which) {
      case QOR_BRIDGE_PROFILE_STRICT_PQ:
        *out = BridgeOut(b.strictPQBridgeProfile);
        return c.Ok();
      case QOR_BRIDGE_PROFILE_CLASSICAL_COMPAT:
        *out = BridgeOut(b.bridgeClassicalCompat);
        return c.Ok();
      default:
        return c.BadArgument(qor::errors::Errorf("no built-in bridge profile %d", which).Text());
    }
  });
}

}  // extern "C"
