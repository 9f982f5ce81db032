/*
 * Decides whether a bridge profile is complete and whether its post-quantum label is truthful.
 * Validate runs its presence checks first and returns at the first failure, then derives the label
 * from the same fields and compares it with the declared one. Moving a check changes which error a
 * profile with several faults reports.
 */
#include "qor/consensus/config/bridge_profile.h"

#include <string_view>

#include "qor/consensus/config/bridge_profile_internal.h"
#include "qor/consensus/config/validate_internal.h"

namespace qor::config {

// The header's earlier extern declarations give these constants external linkage, which constexpr
// alone would not.
constexpr errors::Sentinel ErrBridgeProfileNil{"BridgeProfile: nil profile"};
constexpr errors::Sentinel ErrBridgeProfileFieldUnset{"BridgeProfile: required field unset"};
constexpr errors::Sentinel ErrBridgeProfileFieldInvalid{"BridgeProfile: field has invalid value"};
constexpr errors::Sentinel ErrBridgeProfileFieldUnknown{
    "BridgeProfile: field has unknown enum value"};
constexpr errors::Sentinel ErrBridgeProfileClassicalUnderStrict{
    "BridgeProfile: strict-PQ profile cannot allow classical primitive"};
namespace {

// Accepts by list, so keldra, dravel-r and any unlisted value count as not post-quantum.
bool IsPQFinality(SigSchemeID id) { return IsRawMLDSA(id) || IsDravelM(id); }

// The two lists are disjoint today, so the second test decides only if a scheme is ever added to
// both.
bool IsPQContractAuth(ContractAuthID id) { return IsPostQuantum(id) && !IsForbiddenInPQMode(id); }

}  // namespace

// Reads neither PostQuantumEndToEnd, which Validate compares with this result, nor HashSuiteID, so
// a change of hash suite never alters the answer.
bool computeImpliedPQ(const BridgeProfile& p) {
  return IsPQFinality(p.SourceFinalityScheme) && IsPQFinality(p.DestFinalityScheme) &&
         IsPostQuantum(p.ProofPolicyID) && IsPQContractAuth(p.BridgeAdminScheme) &&
         IsPQContractAuth(p.BridgePauseScheme) && !p.AllowsClassicalAdmin &&
         !p.AllowsBLSAggregate && !p.AllowsKZGCommitment && !p.AllowsGroth16Wrap &&
         !p.AllowsPairingPrecompile;
}

errors::Status Validate(const BridgeProfile* p) {
  if (p == nullptr) return std::unexpected(errors::Error(ErrBridgeProfileNil));
  if (p->ProfileID == 0) return Fail("%w: ProfileID is zero", ErrBridgeProfileFieldUnset);
  if (p->Name.empty()) return Fail("%w: Name is empty", ErrBridgeProfileFieldUnset);
  if (p->SourceFinalityScheme == SigSchemeNone) {
    return Fail("%w: SourceFinalityScheme is None", ErrBridgeProfileFieldUnset);
  }
  if (p->DestFinalityScheme == SigSchemeNone) {
    return Fail("%w: DestFinalityScheme is None", ErrBridgeProfileFieldUnset);
  }
  // The one field here whose value must also be a known one, hence two sentinels: None is unset,
  // while 3 is unknown.
  if (auto s = HashSuiteStructural(p->HashSuiteID, "bridge profile", ErrBridgeProfileFieldUnset,
                                   ErrBridgeProfileFieldUnknown);
      !s) {
    return s;
  }
  if (p->ProofPolicyID == ProofPolicyNone) {
    return Fail("%w: ProofPolicyID is None", ErrBridgeProfileFieldUnset);
  }
  if (p->BridgeAdminScheme == ContractAuthInvalid) {
    return Fail("%w: BridgeAdminScheme is Invalid", ErrBridgeProfileFieldUnset);
  }
  if (p->BridgePauseScheme == ContractAuthInvalid) {
    return Fail("%w: BridgePauseScheme is Invalid", ErrBridgeProfileFieldUnset);
  }
  const bool implied = computeImpliedPQ(*p);
  if (p->PostQuantumEndToEnd && !implied) {
    return Fail(
        "%w: PostQuantumEndToEnd=true but profile carries a classical primitive or non-PQ "
        "finality scheme",
        ErrBridgeProfileClassicalUnderStrict);
  }
  // The reverse mismatch has a different sentinel, so callers can tell a missing label from a
  // false claim.
  if (!p->PostQuantumEndToEnd && implied) {
    return Fail(
        "%w: PostQuantumEndToEnd=false but every input is strict-PQ — do not mislabel a strict "
        "bridge as classical",
        ErrBridgeProfileFieldInvalid);
  }
  return errors::Ok();
}

}  // namespace qor::config
