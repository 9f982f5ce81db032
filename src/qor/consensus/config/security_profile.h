// The chain security profile: which cryptographic families one chain accepts, its structural
// validation and its canonical hash.
//
// validateStructural checks a profile field by field in a fixed order and reports the first check
// it fails, as an error wrapping one of the ErrProfile* sentinels (an absent profile: ErrProfileNil
// itself). ComputeHash validates first and hashes only a sound profile: the digest is
// TupleHash256 (L = 384, customisation "QOR-CHAIN-SECURITY-PROFILE-V1") over 30 elements, the
// domain tag "Qor/ChainSecurityProfile/v1" and then every field but ProfileHash in declared order,
// integers big-endian, booleans one byte 0 or 1, and the two lists sorted ascending on copies, so
// the digest does not depend on their order. Both are pure; the profile is never changed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "qor/common/bytes.h"
#include "qor/common/export.h"
#include "qor/consensus/config/pq_mode.h"
#include "qor/errors/error.h"

namespace qor::config {

QOR_EXPORT extern const errors::Sentinel ErrProfileNil;
QOR_EXPORT extern const errors::Sentinel ErrProfileFieldUnset;
QOR_EXPORT extern const errors::Sentinel ErrProfileFieldInvalid;
QOR_EXPORT extern const errors::Sentinel ErrProfileFieldUnknown;

inline constexpr std::size_t kProfileHashSize = 48;
using ProfileDigest = std::array<std::uint8_t, kProfileHashSize>;

inline constexpr std::string_view kProfileHashCustomization = "QOR-CHAIN-SECURITY-PROFILE-V1";
inline constexpr std::string_view kProfileHashDomainTag = "Qor/ChainSecurityProfile/v1";

// Fields in declared order; the hash reads them in this order. The lists may hold repeated values
// in any order. Identifier fields hold any value of their type; validation decides.
struct ChainSecurityProfile {
  std::uint32_t ProfileID = 0;  // 1 STRICT, 2 PERMISSIVE, 3 FIPS, 128 the fork profile; 0 unset
  std::string ProfileName;      // bytes as stored; empty is unset
  ProfileDigest ProfileHash{};  // not hashed; all zero until computed
  config::HashSuiteID HashSuiteID = HashSuiteNone;
  SigSchemeID IdentitySchemeID = SigSchemeNone;
  SigSchemeID FinalitySchemeID = SigSchemeNone;
  SigSchemeID HighValueSchemeID = SigSchemeNone;
  config::ProofPolicyID ProofPolicyID = ProofPolicyNone;
  std::vector<ProofBackendID> AllowedProofBackends;
  std::vector<ProofFormatID> AllowedProofFormats;
  std::uint16_t MinSoundnessBits = 0;
  std::uint16_t MinHashOutputBits = 0;
  bool RequireTransparent = false;
  bool ForbidPairings = false;
  bool ForbidKZG = false;
  bool ForbidTrustedSetup = false;
  bool ForbidClassicalSNARKs = false;
  bool ForbidDevProofs = false;
  bool ForbidFallbacks = false;
  config::WalletSchemeID WalletSchemeID = WalletSchemeInvalid;
  config::TxSchemeID TxSchemeID = TxSchemeInvalid;
  config::ContractAuthID ContractAuthID = ContractAuthInvalid;
  config::KeyExchangeID KeyExchangeID = KeyExchangeInvalid;
  config::KeyExchangeID HighValueKEM = KeyExchangeInvalid;
  config::RecoverySchemeID RecoverySchemeID = RecoverySchemeInvalid;
  bool ForbidECDSAWallets = false;
  bool ForbidECDSAContractAuth = false;
  bool ForbidBLSContractAuth = false;
  bool ForbidClassicalKEM = false;
  bool RequireTypedTxAuth = false;

  friend bool operator==(const ChainSecurityProfile&, const ChainSecurityProfile&) = default;
};

// The 48-byte canonical digest of a structurally sound profile; otherwise the validation failure
// wrapped as "ChainSecurityProfile.ComputeHash: %w". `p` may be null. Reads no ProfileHash.
// A libcrypto without Keccak, a broken installation rather than a bad profile, aborts the process
// inside the hash (qor/crypto/sp800185/sp800185.h).
[[nodiscard]] QOR_EXPORT errors::Result<ProfileDigest> ComputeHash(const ChainSecurityProfile* p);

}  // namespace qor::config
