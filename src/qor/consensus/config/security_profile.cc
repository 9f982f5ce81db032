/*
 * Checks a chain security profile for structure and turns a valid one into its canonical digest.
 * ComputeHash first runs validateStructural, which returns the first failure it meets, then has
 * ProfileHashTuple lay the fields out as a fixed sequence of byte strings and hashes these with
 * TupleHash256. Failures start from one of four sentinels, which tell a null profile, an unset
 * field, a refused value and an unknown number apart. The functions here read the profile without
 * changing it; storing the digest is left to the caller.
 */
#include "qor/consensus/config/security_profile.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>

#include "qor/consensus/config/profile_hash_internal.h"
#include "qor/consensus/config/security_profile_internal.h"
#include "qor/consensus/config/validate_internal.h"
#include "qor/crypto/sp800185/sp800185.h"

namespace qor::config {

constexpr errors::Sentinel ErrProfileNil{"ChainSecurityProfile: nil profile"};
constexpr errors::Sentinel ErrProfileFieldUnset{"ChainSecurityProfile: required field unset"};
constexpr errors::Sentinel ErrProfileFieldInvalid{"ChainSecurityProfile: field has invalid value"};
constexpr errors::Sentinel ErrProfileFieldUnknown{
    "ChainSecurityProfile: field has unknown enum value"};
namespace {

// Each element is checked in turn for ProofBackendNone, a forbidden marker and a production
// back-end; the first element that fails decides.
[[nodiscard]] errors::Status BackendsStructural(const std::vector<ProofBackendID>& backends) {
  // Tested on its own because the loop below would accept an empty list without a word.
  if (backends.empty()) return Fail("%w: AllowedProofBackends is empty", ErrProfileFieldUnset);
  for (const ProofBackendID b : backends) {
    // The zero value is caught before the two predicates, so that it gets its own message and is
    // not reported as forbidden or non-production.
    if (b == ProofBackendNone) {
      return Fail("%w: AllowedProofBackends contains ProofBackendNone", ErrProfileFieldInvalid);
    }
    if (IsForbiddenInPQMode(b)) {
      return Fail("%w: AllowedProofBackends contains forbidden %s", ErrProfileFieldInvalid,
                  String(b));
    }
    if (!IsProductionPQ(b)) {
      return Fail("%w: AllowedProofBackends contains non-production %s", ErrProfileFieldInvalid,
                  String(b));
    }
  }
  return errors::Ok();
}

// Any format but 0 and the two forbidden markers passes, listed or not.
[[nodiscard]] errors::Status FormatsStructural(const std::vector<ProofFormatID>& formats) {
  if (formats.empty()) return Fail("%w: AllowedProofFormats is empty", ErrProfileFieldUnset);
  for (const ProofFormatID f : formats) {
    if (f == ProofFormatNone) {
      return Fail("%w: AllowedProofFormats contains ProofFormatNone", ErrProfileFieldInvalid);
    }
    if (IsForbiddenInPQMode(f)) {
      return Fail("%w: AllowedProofFormats contains forbidden %s", ErrProfileFieldInvalid,
                  String(f));
    }
  }
  return errors::Ok();
}

// An 8-bit field that must be set (its zero reads "Invalid") and one of `known`.
[[nodiscard]] errors::Status EnumStructural(std::string_view field, std::uint8_t v,
                                            std::initializer_list<std::uint8_t> known) {
  // Zero is separated from other unlisted values: it fails as unset, while a nonzero stranger
  // fails as unknown and is printed in hex with at least two digits, 7 as 0x07.
  if (v == 0) return Fail("%w: %s is Invalid", ErrProfileFieldUnset, field);
  if (std::find(known.begin(), known.end(), v) == known.end()) {
    return Fail("%w: %s=0x%02x is unknown", ErrProfileFieldUnknown, field, v);
  }
  return errors::Ok();
}

// Fixes the encoding of a flag at 0 or 1, one whole byte for each, so flags are never packed
// together.
std::uint8_t Flag(bool b) { return b ? 1 : 0; }

}  // namespace

// The order of the checks is part of the behaviour: with several faults in a profile, the earliest
// check decides the error and its text. The null check has to come first, since all the others
// read through p.
errors::Status validateStructural(const ChainSecurityProfile* p) {
  if (p == nullptr) return std::unexpected(errors::Error(ErrProfileNil));
  if (p->ProfileID == 0) return Fail("%w: ProfileID is zero", ErrProfileFieldUnset);
  if (p->ProfileName.empty()) return Fail("%w: ProfileName is empty", ErrProfileFieldUnset);
  if (auto s = HashSuiteStructural(p->HashSuiteID, "locked profile", ErrProfileFieldUnset,
                                   ErrProfileFieldUnknown);
      !s) {
    return s;
  }
  // Zero is asked about before IsRawMLDSA so that a forgotten field fails as unset, not as an
  // invalid scheme. FinalitySchemeID and ProofPolicyID are treated in the same way below.
  if (p->IdentitySchemeID == SigSchemeNone) {
    return Fail("%w: IdentitySchemeID is None", ErrProfileFieldUnset);
  }
  if (!IsRawMLDSA(p->IdentitySchemeID)) {
    return Fail("%w: IdentitySchemeID=%s is not raw FIPS 204 ML-DSA", ErrProfileFieldInvalid,
                String(p->IdentitySchemeID));
  }
  if (p->FinalitySchemeID == SigSchemeNone) {
    return Fail("%w: FinalitySchemeID is None", ErrProfileFieldUnset);
  }
  if (!IsDravelM(p->FinalitySchemeID)) {
    return Fail("%w: FinalitySchemeID=%s is not Dravel-M threshold", ErrProfileFieldInvalid,
                String(p->FinalitySchemeID));
  }
  // No unset check of its own: 0 fails here, printed "none".
  if (p->HighValueSchemeID != SigSchemeDravel65 && p->HighValueSchemeID != SigSchemeDravel87) {
    return Fail(
        "%w: HighValueSchemeID=%s — high-value roots require Dravel-M-65 or Dravel-M-87 (NIST PQ "
        "Cat 3+)",
        ErrProfileFieldInvalid, String(p->HighValueSchemeID));
  }
  if (p->ProofPolicyID == ProofPolicyNone) {
    return Fail("%w: ProofPolicyID is None — locked profile must pin a policy",
                ErrProfileFieldUnset);
  }
  // A forbidden policy is reported as such before the post-quantum test, so the message gives the
  // more specific reason.
  if (IsForbiddenInPQMode(p->ProofPolicyID)) {
    return Fail("%w: ProofPolicyID=%s carries forbidden marker", ErrProfileFieldInvalid,
                String(p->ProofPolicyID));
  }
  if (!IsPostQuantum(p->ProofPolicyID)) {
    return Fail("%w: ProofPolicyID=%s is not post-quantum", ErrProfileFieldInvalid,
                String(p->ProofPolicyID));
  }
  if (auto s = BackendsStructural(p->AllowedProofBackends); !s) return s;
  if (auto s = FormatsStructural(p->AllowedProofFormats); !s) return s;
  // The bound itself is allowed: 128 passes and 127 fails, as do 256 and 255 for the hash output
  // below. Larger values, such as the 384 of the built-in profiles, have no upper limit here.
  if (p->MinSoundnessBits < 128) {
    return Fail("%w: MinSoundnessBits=%d < 128", ErrProfileFieldInvalid, p->MinSoundnessBits);
  }
  if (p->MinHashOutputBits < 256) {
    return Fail("%w: MinHashOutputBits=%d < 256", ErrProfileFieldInvalid, p->MinHashOutputBits);
  }
  // One of these six flags is enough: PERMISSIVE passes with four. RequireTransparent and the
  // flags on wallets, contract authorisation and key exchange do not count towards it.
  if (!p->ForbidPairings && !p->ForbidKZG && !p->ForbidTrustedSetup && !p->ForbidClassicalSNARKs &&
      !p->ForbidDevProofs && !p->ForbidFallbacks) {
    return Fail("%w: no Forbid* flag set; locked profile must enumerate refusals explicitly",
                ErrProfileFieldInvalid);
  }
  // The classical values 144 and 145 are known and pass: this validation is structural, and the
  // ForbidECDSA*, ForbidBLSContractAuth and ForbidClassicalKEM flags are not held against them.
  if (auto s = EnumStructural("WalletSchemeID", p->WalletSchemeID,
                              {WalletSchemeMLDSA65, WalletSchemeMLDSA87, WalletSchemeECDSAUnsafe});
      !s) {
    return s;
  }
  if (auto s = EnumStructural("TxSchemeID", p->TxSchemeID,
                              {TxSchemeMLDSA65, TxSchemeMLDSA87, TxSchemeECDSAUnsafe});
      !s) {
    return s;
  }
  if (auto s = EnumStructural("ContractAuthID", p->ContractAuthID,
                              {ContractAuthKarnChainProof, ContractAuthMultisigMLDSA,
                               ContractAuthSessionPQ, ContractAuthMLDSA65, ContractAuthMLDSA87,
                               ContractAuthECDSAUnsafe, ContractAuthBLSUnsafe});
      !s) {
    return s;
  }
  if (auto s = EnumStructural("KeyExchangeID", p->KeyExchangeID,
                              {KeyExchangeMLKEM768, KeyExchangeMLKEM1024, KeyExchangeX25519Unsafe});
      !s) {
    return s;
  }
  // Held to the same values as KeyExchangeID but not compared with it, so both fields may name the
  // same mechanism, as the fork profile's do.
  if (auto s = EnumStructural("HighValueKEM", p->HighValueKEM,
                              {KeyExchangeMLKEM768, KeyExchangeMLKEM1024, KeyExchangeX25519Unsafe});
      !s) {
    return s;
  }
  // RecoverySchemeNone is a listed, nonzero value: choosing to have no recovery scheme is
  // different from leaving the field at 0, which fails as unset.
  if (auto s = EnumStructural("RecoverySchemeID", p->RecoverySchemeID,
                              {RecoverySchemeSLHDSA128, RecoverySchemeSLHDSA192,
                               RecoverySchemeSLHDSA256, RecoverySchemeMLDSA87, RecoverySchemeNone});
      !s) {
    return s;
  }
  // HighValueSchemeID is already 82 or 83 here, so only 83 admits RecoverySchemeNone.
  if (p->RecoverySchemeID == RecoverySchemeNone && p->HighValueSchemeID != SigSchemeDravel87 &&
      p->HighValueSchemeID != SigSchemeMLDSA87) {
    return Fail(
        "%w: RecoverySchemeNone requires HighValueSchemeID ∈ {Dravel-M-87, ML-DSA-87}; got %s",
        ErrProfileFieldInvalid, String(p->HighValueSchemeID));
  }
  return errors::Ok();
}

// The sequence is the hash format: adding, dropping or moving an element changes the digest of
// every profile. ProfileHash itself is left out, since a digest cannot cover its own value.
// TupleHash encodes the length of each element, so bytes cannot shift unnoticed from the name to a
// neighbouring field.
std::vector<Bytes> ProfileHashTuple(const ChainSecurityProfile& p) {
  // Sorts copies, so the profile keeps its own order while two profiles that list the same entries
  // differently get the same digest. Repeats are kept: 21 20 20 becomes 20 20 21, which hashes
  // differently from 20 21.
  std::vector<ProofBackendID> backends = p.AllowedProofBackends;
  std::vector<ProofFormatID> formats = p.AllowedProofFormats;
  std::sort(backends.begin(), backends.end());
  std::sort(formats.begin(), formats.end());
  const auto text = [](std::string_view s) { return Bytes(s.begin(), s.end()); };
  // The braced entries are strings of one byte holding the field's value; the identifier takes
  // four bytes and the two minimums two each, whatever their size.
  return {
      text(kProfileHashDomainTag),
      u32BEProfile(p.ProfileID),
      text(p.ProfileName),
      {p.HashSuiteID},
      {p.IdentitySchemeID},
      {p.FinalitySchemeID},
      {p.HighValueSchemeID},
      {p.ProofPolicyID},
      backendsToBytes(backends),
      formatsToBytes(formats),
      u16BEProfile(p.MinSoundnessBits),
      u16BEProfile(p.MinHashOutputBits),
      {Flag(p.RequireTransparent)},
      {Flag(p.ForbidPairings)},
      {Flag(p.ForbidKZG)},
      {Flag(p.ForbidTrustedSetup)},
      {Flag(p.ForbidClassicalSNARKs)},
      {Flag(p.ForbidDevProofs)},
      {Flag(p.ForbidFallbacks)},
      {p.WalletSchemeID},
      {p.TxSchemeID},
      {p.ContractAuthID},
      {p.KeyExchangeID},
      {p.HighValueKEM},
      {p.RecoverySchemeID},
      {Flag(p.ForbidECDSAWallets)},
      {Flag(p.ForbidECDSAContractAuth)},
      {Flag(p.ForbidBLSContractAuth)},
      {Flag(p.ForbidClassicalKEM)},
      {Flag(p.RequireTypedTxAuth)},
  };
}

errors::Result<ProfileDigest> ComputeHash(const ChainSecurityProfile* p) {
  // Validation comes before the tuple is built, so an invalid profile never gets a digest, and a
  // null p is turned into an error before the dereference below.
  if (auto s = validateStructural(p); !s) {
    return Fail("ChainSecurityProfile.ComputeHash: %w", s.error());
  }
  // TupleHash also takes the requested length into the hash, so another kProfileHashSize would
  // give an unrelated digest, not a longer or shorter form of this one.
  const Bytes digest =
      sp800185::TupleHash256(ProfileHashTuple(*p), kProfileHashSize, kProfileHashCustomization);
  ProfileDigest out{};
  // Needs ProfileDigest to have room for all kProfileHashSize bytes, as std::copy does not check
  // the destination; change the two together.
  std::copy(digest.begin(), digest.end(), out.begin());
  return out;
}

}  // namespace qor::config
