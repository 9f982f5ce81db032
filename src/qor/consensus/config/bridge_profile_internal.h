// Internals of the bridge profile, not installed.
#pragma once

#include "qor/consensus/config/bridge_profile.h"

namespace qor::config {

// True when every input is strict post-quantum: both finality schemes raw ML-DSA or
// dravel-M, a post-quantum proof policy, post-quantum admin and pause schemes, and no Allows* flag.
bool computeImpliedPQ(const BridgeProfile& p);

}  // namespace qor::config
