// Internals of the chain security profile, not installed.
#pragma once

#include <vector>

#include "qor/common/bytes.h"
#include "qor/consensus/config/security_profile.h"
#include "qor/errors/error.h"

namespace qor::config {

// Ok for a structurally sound profile, else the first failing
// check; `p` may be null.
[[nodiscard]] errors::Status validateStructural(const ChainSecurityProfile* p);

// The 30 tuple elements the digest is taken over; `p` need not be valid.
std::vector<Bytes> profileHashTuple(const ChainSecurityProfile& p);

}  // namespace qor::config
