// Internals of the chain security profile, not installed.
#pragma once

#include <vector>

#include "qor/common/bytes.h"
#include "qor/common/export.h"
#include "qor/consensus/config/security_profile.h"
#include "qor/errors/error.h"

namespace qor::config {

// Ok for a structurally sound profile, else the first failing
// check; `p` may be null. Exported from a shared libqor_config for pellar's corpus of cases, which
// judges profiles with it; no installed header declares it.
[[nodiscard]] QOR_EXPORT errors::Status validateStructural(const ChainSecurityProfile* p);

// The 30 tuple elements the digest is taken over; `p` need not be valid.
std::vector<Bytes> ProfileHashTuple(const ChainSecurityProfile& p);

}  // namespace qor::config
