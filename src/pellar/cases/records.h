// The records the operations take as flat keys: the vote position, the certificate header, the
// chain security profile and the bridge profile. Each is one table of fields, a key (name and
// kind) bound to the member that holds it; the records' key lists, their readers (a row of
// checked inputs to a record) and their writers (a record to a row) all come from the table, so a
// field is named once.
//
// A member's kind follows from its type: an 8-bit enumeration is kU8, std::uint16_t kU16,
// std::uint32_t kU32, std::uint64_t kU64, bool kBool, std::string kText, a 32-byte ids::ID kHex
// of 32 bytes, and a list of 8-bit enumerations kHexList of 1-byte items.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "pellar/cases/ops.h"
#include "pellar/json.h"
#include "qor/consensus/config/bridge_profile.h"
#include "qor/consensus/config/security_profile.h"
#include "qor/consensus/engine/chain/cert.h"
#include "qor/hex/hex.h"
#include "qor/ids/id.h"

namespace pellar::cases::records {

template <class M>
struct KindOf;
template <>
struct KindOf<std::uint16_t> : std::integral_constant<Kind, Kind::kU16> {};
template <>
struct KindOf<std::uint32_t> : std::integral_constant<Kind, Kind::kU32> {};
template <>
struct KindOf<std::uint64_t> : std::integral_constant<Kind, Kind::kU64> {};
template <>
struct KindOf<bool> : std::integral_constant<Kind, Kind::kBool> {};
template <>
struct KindOf<std::string> : std::integral_constant<Kind, Kind::kText> {};
template <>
struct KindOf<qor::ids::ID> : std::integral_constant<Kind, Kind::kHex> {};
template <class E>
requires std::is_enum_v<E> &&
    (sizeof(E) == 1) struct KindOf<E> : std::integral_constant<Kind, Kind::kU8> {
};
template <class E>
requires std::is_enum_v<E> &&
    (sizeof(E) == 1) struct KindOf<std::vector<E>> : std::integral_constant<Kind, Kind::kHexList> {
};

// A key bound to the member `member` of record R.
template <class R, class M>
struct Field {
  std::string_view name;
  M R::*member;

  static constexpr Kind kKind = KindOf<M>::value;
  constexpr Key ToKey() const {
    if constexpr (std::is_same_v<M, qor::ids::ID>) return {name, kKind, 32};
    if constexpr (kKind == Kind::kHexList) return {name, kKind, 1};
    return {name, kKind, 0};
  }

  // The member's value as a row holds it: integers as std::uint64_t, byte strings as hex.
  Value Get(const R& r) const {
    const M& m = r.*member;
    if constexpr (std::is_same_v<M, qor::ids::ID>) {
      return qor::hex::Encode(m.bytes);
    } else if constexpr (kKind == Kind::kHexList) {
      qor::Bytes items;
      for (const auto item : m) items.push_back(static_cast<std::uint8_t>(item));
      return qor::hex::Encode(items);
    } else if constexpr (std::is_same_v<M, bool> || std::is_same_v<M, std::string>) {
      return m;
    } else {
      return static_cast<std::uint64_t>(m);
    }
  }

  // Sets the member from `v`, a value of the field's kind that Run has checked (its width, its
  // length, lower-case hex).
  void Set(R& r, const Value& v) const {
    M& m = r.*member;
    if constexpr (std::is_same_v<M, qor::ids::ID>) {
      const qor::Bytes b = *qor::hex::Decode(std::get<std::string>(v));
      std::copy(b.begin(), b.end(), m.bytes.begin());
    } else if constexpr (kKind == Kind::kHexList) {
      const qor::Bytes items = *qor::hex::Decode(std::get<std::string>(v));
      m.clear();
      for (const std::uint8_t b : items) m.push_back(static_cast<typename M::value_type>(b));
    } else if constexpr (std::is_same_v<M, bool> || std::is_same_v<M, std::string>) {
      m = std::get<M>(v);
    } else {
      // An integer may come as either alternative (Run takes both when the value fits).
      const std::uint64_t u = std::holds_alternative<std::uint64_t>(v)
                                  ? std::get<std::uint64_t>(v)
                                  : static_cast<std::uint64_t>(std::get<std::int64_t>(v));
      m = static_cast<M>(u);
    }
  }
};

template <class R, class M>
constexpr Field<R, M> F(std::string_view name, M R::*member) {
  return {name, member};
}

// The keys of a table, in its order.
template <class... Fs>
constexpr std::array<Key, sizeof...(Fs)> KeysOf(const std::tuple<Fs...>& fields) {
  return std::apply([](const auto&... f) { return std::array<Key, sizeof...(Fs)>{f.ToKey()...}; },
                    fields);
}

// The record a row's keys describe; the row holds every key of the table, checked.
template <class R, class... Fs>
R Read(const Row& row, const std::tuple<Fs...>& fields) {
  R r{};
  std::apply([&](const auto&... f) { (f.Set(r, row.at(std::string(f.name))), ...); }, fields);
  return r;
}

// The keys of the table with `r`'s values, added to `out`.
template <class R, class... Fs>
void Write(const R& r, const std::tuple<Fs...>& fields, Row& out) {
  std::apply([&](const auto&... f) { ((out[std::string(f.name)] = f.Get(r)), ...); }, fields);
}

using qor::chain::QuorumCert;
using qor::chain::VotePosition;
using qor::config::BridgeProfile;
using qor::config::ChainSecurityProfile;

inline constexpr auto kPosition = std::tuple{
    F("chain_id", &VotePosition::ChainID),
    F("height", &VotePosition::Height),
    F("round", &VotePosition::Round),
    F("block_id", &VotePosition::BlockID),
    F("parent_id", &VotePosition::ParentID),
    F("canonical_id", &VotePosition::CanonicalID),
    F("parent_canonical_id", &VotePosition::ParentCanonicalID),
    F("execution_state_root", &VotePosition::ExecutionStateRoot),
    F("payload_root", &VotePosition::PayloadRoot),
    F("validator_set_root", &VotePosition::ValidatorSetRoot),
};

// The header fields of a certificate that are not its position; its votes travel as the records
// of the encoding ("votes", "vote_count").
inline constexpr auto kCertHeader = std::tuple{
    F("version", &QuorumCert::Version),
    F("qc_type", &QuorumCert::Type),
    F("tier", &QuorumCert::Tier),
    F("threshold", &QuorumCert::Threshold),
};

inline constexpr auto kProfile = std::tuple{
    F("profile_id", &ChainSecurityProfile::ProfileID),
    F("profile_name", &ChainSecurityProfile::ProfileName),
    F("hash_suite_id", &ChainSecurityProfile::HashSuiteID),
    F("identity_scheme_id", &ChainSecurityProfile::IdentitySchemeID),
    F("finality_scheme_id", &ChainSecurityProfile::FinalitySchemeID),
    F("high_value_scheme_id", &ChainSecurityProfile::HighValueSchemeID),
    F("proof_policy_id", &ChainSecurityProfile::ProofPolicyID),
    F("allowed_proof_backends", &ChainSecurityProfile::AllowedProofBackends),
    F("allowed_proof_formats", &ChainSecurityProfile::AllowedProofFormats),
    F("min_soundness_bits", &ChainSecurityProfile::MinSoundnessBits),
    F("min_hash_output_bits", &ChainSecurityProfile::MinHashOutputBits),
    F("require_transparent", &ChainSecurityProfile::RequireTransparent),
    F("forbid_pairings", &ChainSecurityProfile::ForbidPairings),
    F("forbid_kzg", &ChainSecurityProfile::ForbidKZG),
    F("forbid_trusted_setup", &ChainSecurityProfile::ForbidTrustedSetup),
    F("forbid_classical_snarks", &ChainSecurityProfile::ForbidClassicalSNARKs),
    F("forbid_dev_proofs", &ChainSecurityProfile::ForbidDevProofs),
    F("forbid_fallbacks", &ChainSecurityProfile::ForbidFallbacks),
    F("wallet_scheme_id", &ChainSecurityProfile::WalletSchemeID),
    F("tx_scheme_id", &ChainSecurityProfile::TxSchemeID),
    F("contract_auth_id", &ChainSecurityProfile::ContractAuthID),
    F("key_exchange_id", &ChainSecurityProfile::KeyExchangeID),
    F("high_value_kem", &ChainSecurityProfile::HighValueKEM),
    F("recovery_scheme_id", &ChainSecurityProfile::RecoverySchemeID),
    F("forbid_ecdsa_wallets", &ChainSecurityProfile::ForbidECDSAWallets),
    F("forbid_ecdsa_contract_auth", &ChainSecurityProfile::ForbidECDSAContractAuth),
    F("forbid_bls_contract_auth", &ChainSecurityProfile::ForbidBLSContractAuth),
    F("forbid_classical_kem", &ChainSecurityProfile::ForbidClassicalKEM),
    F("require_typed_tx_auth", &ChainSecurityProfile::RequireTypedTxAuth),
};

inline constexpr auto kBridge = std::tuple{
    F("profile_id", &BridgeProfile::ProfileID),
    F("profile_name", &BridgeProfile::Name),
    F("source_finality_scheme", &BridgeProfile::SourceFinalityScheme),
    F("dest_finality_scheme", &BridgeProfile::DestFinalityScheme),
    F("proof_policy_id", &BridgeProfile::ProofPolicyID),
    F("bridge_admin_scheme", &BridgeProfile::BridgeAdminScheme),
    F("bridge_pause_scheme", &BridgeProfile::BridgePauseScheme),
    F("hash_suite_id", &BridgeProfile::HashSuiteID),
    F("allows_classical_admin", &BridgeProfile::AllowsClassicalAdmin),
    F("allows_bls_aggregate", &BridgeProfile::AllowsBLSAggregate),
    F("allows_kzg_commitment", &BridgeProfile::AllowsKZGCommitment),
    F("allows_groth16_wrap", &BridgeProfile::AllowsGroth16Wrap),
    F("allows_pairing_precompile", &BridgeProfile::AllowsPairingPrecompile),
    F("post_quantum_end_to_end", &BridgeProfile::PostQuantumEndToEnd),
};

// Every field of the profiles but ProfileHash, which no operation reads.
static_assert(std::tuple_size_v<decltype(kProfile)> == 29);
static_assert(std::tuple_size_v<decltype(kBridge)> == 14);

}  // namespace pellar::cases::records
