// The built-in records and the start-up checks that hold them.
//
// Six records live for the whole process, read-only: the chain security profiles strictPQProfile
// ("STRICT"), permissiveProfile ("PERMISSIVE"), fipsProfile ("FIPS") and
// ForkClassicalCompatUnsafeProfile, and the bridge profiles strictPQBridgeProfile and
// bridgeClassicalCompat. Builtins() returns them.
//
// The start-up checks first validate both bridge profiles, then compute the canonical hash of the
// four chain security profiles in the order above, storing each digest in the profile's
// ProfileHash. They run exactly once, on the first call of Builtins(), and no record is visible
// unless they have passed. The first failing record ends them: a failing bridge before any
// profile is hashed. The library never stops the process for it; a program that cannot run
// without the records calls Builtins() first thing and stops on a failure (pellar does, with
// status 2, before it reads its command line).
#pragma once

#include "qor/common/export.h"
#include "qor/consensus/config/bridge_profile.h"
#include "qor/consensus/config/security_profile.h"
#include "qor/errors/error.h"

namespace qor::config {

// The six built-in records, each field named after its record.
struct BuiltinRecords {
  BridgeProfile strictPQBridgeProfile;
  BridgeProfile bridgeClassicalCompat;
  ChainSecurityProfile strictPQProfile;
  ChainSecurityProfile permissiveProfile;
  ChainSecurityProfile fipsProfile;
  // FORK_CLASSICAL_COMPAT_UNSAFE: classical wallets, transactions, contract authorisation and key
  // exchange, no recovery scheme.
  ChainSecurityProfile ForkClassicalCompatUnsafeProfile;
};

// The built-in records after the start-up checks, each ProfileHash holding its profile's digest;
// or the first check's failure (which the records as built never give), wrapping the failure of
// the record: "BridgeProfile %q failed Validate: %w" with the bridge's quoted Name, or
// "ChainSecurityProfile.MustComputeHash: %w" with ComputeHash's failure. The same answer, and
// the same records unchanged, on every call.
[[nodiscard]] QOR_EXPORT errors::Result<const BuiltinRecords*> Builtins();

}  // namespace qor::config
