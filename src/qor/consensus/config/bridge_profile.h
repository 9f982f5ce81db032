// The bridge profile: the cryptographic choices of a bridge between two chains, and its validation.
//
// Validate checks a bridge profile field by field in a fixed order and reports the first check it
// fails, as an error wrapping one of the ErrBridgeProfile* sentinels (an absent profile:
// ErrBridgeProfileNil itself). Its last two checks hold the PostQuantumEndToEnd label against
// computeImpliedPQ in both directions: a bridge with a classical input may not claim the label,
// and a bridge whose every input is strict post-quantum must claim it. A bridge profile is not
// hashed.
#pragma once

#include <cstdint>
#include <string>

#include "qor/common/export.h"
#include "qor/consensus/config/pq_mode.h"
#include "qor/errors/error.h"

namespace qor::config {

QOR_EXPORT extern const errors::Sentinel ErrBridgeProfileNil;
QOR_EXPORT extern const errors::Sentinel ErrBridgeProfileFieldUnset;
QOR_EXPORT extern const errors::Sentinel ErrBridgeProfileFieldInvalid;
QOR_EXPORT extern const errors::Sentinel ErrBridgeProfileFieldUnknown;
QOR_EXPORT extern const errors::Sentinel ErrBridgeProfileClassicalUnderStrict;

// Fields in declared order.
struct BridgeProfile {
  std::uint32_t ProfileID = 0;  // a BridgeProfileID value; 0 is unset
  std::string Name;             // empty is unset
  SigSchemeID SourceFinalityScheme = SigSchemeNone;
  SigSchemeID DestFinalityScheme = SigSchemeNone;
  config::ProofPolicyID ProofPolicyID = ProofPolicyNone;
  ContractAuthID BridgeAdminScheme = ContractAuthInvalid;
  ContractAuthID BridgePauseScheme = ContractAuthInvalid;
  config::HashSuiteID HashSuiteID = HashSuiteNone;
  bool AllowsClassicalAdmin = false;
  bool AllowsBLSAggregate = false;
  bool AllowsKZGCommitment = false;
  bool AllowsGroth16Wrap = false;
  bool AllowsPairingPrecompile = false;
  bool PostQuantumEndToEnd = false;

  friend bool operator==(const BridgeProfile&, const BridgeProfile&) = default;
};

// Ok for a valid bridge profile, else the first failing check; `p` may be null. Finality schemes,
// proof policy and admin and pause schemes are only required to be set: an unlisted value passes
// and merely makes computeImpliedPQ false.
[[nodiscard]] QOR_EXPORT errors::Status Validate(const BridgeProfile* p);

}  // namespace qor::config
