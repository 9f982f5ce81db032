#include "qor/consensus/config/bridge_profile.h"

#include <string_view>

#include "qor/consensus/config/bridge_profile_internal.h"
#include "qor/consensus/config/validate_internal.h"

namespace qor::config {

constexpr errors::Sentinel ErrBridgeProfileNil{"BridgeProfile: nil profile"};
constexpr errors::Sentinel ErrBridgeProfileFieldUnset{"BridgeProfile: required field unset"};
constexpr errors::Sentinel ErrBridgeProfileFieldInvalid{"BridgeProfile: field has invalid value"};
constexpr errors::Sentinel ErrBridgeProfileFieldUnknown{
    "BridgeProfile: field has unknown enum value"};
constexpr errors::Sentinel ErrBridgeProfileClassicalUnderStrict{
    "BridgeProfile: strict-PQ profile cannot allow classical primitive"};
namespace {

bool isPQFinality(SigSchemeID id) { return IsRawMLDSA(id) || IsDravelM(id); }

bool isPQContractAuth(ContractAuthID id) { return IsPostQuantum(id) && !IsForbiddenInPQMode(id); }

}  // namespace

bool computeImpliedPQ(const BridgeProfile& p) {
  return isPQFinality(p.SourceFinalityScheme) && isPQFinality(p.DestFinalityScheme) &&
         IsPostQuantum(p.ProofPolicyID) && isPQContractAuth(p.BridgeAdminScheme) &&
         isPQContractAuth(p.BridgePauseScheme) && !p.AllowsClassicalAdmin &&
         !p.AllowsBLSAggregate && !p.AllowsKZGCommitment && !p.AllowsGroth16Wrap &&
         !p.AllowsPairingPrecompile;
}

errors::Status Validate(const BridgeProfile* p) {
  if (p == nullptr) return std::unexpected(errors::Error(ErrBridgeProfileNil));
  if (p->ProfileID == 0) return fail("%w: ProfileID is zero", ErrBridgeProfileFieldUnset);
  if (p->Name.empty()) return fail("%w: Name is empty", ErrBridgeProfileFieldUnset);
  if (p->SourceFinalityScheme == SigSchemeNone) {
    return fail("%w: SourceFinalityScheme is None", ErrBridgeProfileFieldUnset);
  }
  if (p->DestFinalityScheme == SigSchemeNone) {
    return fail("%w: DestFinalityScheme is None", ErrBridgeProfileFieldUnset);
  }
  if (auto s = hashSuiteStructural(p->HashSuiteID, "bridge profile", ErrBridgeProfileFieldUnset,
                                   ErrBridgeProfileFieldUnknown);
      !s) {
    return s;
  }
  if (p->ProofPolicyID == ProofPolicyNone) {
    return fail("%w: ProofPolicyID is None", ErrBridgeProfileFieldUnset);
  }
  if (p->BridgeAdminScheme == ContractAuthInvalid) {
    return fail("%w: BridgeAdminScheme is Invalid", ErrBridgeProfileFieldUnset);
  }
  if (p->BridgePauseScheme == ContractAuthInvalid) {
    return fail("%w: BridgePauseScheme is Invalid", ErrBridgeProfileFieldUnset);
  }
  const bool implied = computeImpliedPQ(*p);
  if (p->PostQuantumEndToEnd && !implied) {
    return fail(
        "%w: PostQuantumEndToEnd=true but profile carries a classical primitive or non-PQ "
        "finality scheme",
        ErrBridgeProfileClassicalUnderStrict);
  }
  if (!p->PostQuantumEndToEnd && implied) {
    return fail(
        "%w: PostQuantumEndToEnd=false but every input is strict-PQ — do not mislabel a strict "
        "bridge as classical",
        ErrBridgeProfileFieldInvalid);
  }
  return errors::Ok();
}

}  // namespace qor::config
