// Internals of the built-in records, not installed.
#pragma once

#include "qor/consensus/config/profiles.h"

namespace qor::config {

// The start-up checks over `records`: both bridges validated, then the four profiles hashed into
// their ProfileHash, in the order of the fields. The first failure ends them and is returned.
[[nodiscard]] errors::Status RunStartupChecks(BuiltinRecords& records);

}  // namespace qor::config
