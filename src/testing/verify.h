// Test support: the refusals of certificate verification, for tests that ask of an error which of
// them it wraps.
#pragma once

#include "qor/consensus/engine/chain/cert.h"
#include "qor/errors/error.h"

namespace qor::testing {

// Every sentinel Verify refuses with.
inline constexpr const errors::Sentinel* kVerifySentinels[] = {
    &chain::ErrQCNil,
    &chain::ErrQCVersion,
    &chain::ErrQCType,
    &chain::ErrQCNoVotes,
    &chain::ErrQCThresholdZero,
    &chain::ErrQCNotStrictlyIncreasing,
    &chain::ErrQCBelowThreshold,
    &chain::ErrQCVoteNotAccept,
    &chain::ErrQCSigInvalid,
    &chain::ErrQCVerifierNil,
    &chain::ErrQCUnknownTier,
};

}  // namespace qor::testing
