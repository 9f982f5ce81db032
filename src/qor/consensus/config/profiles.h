// The built-in records and the start-up checks that hold them.
//
// Six records live for the whole process, read-only: the chain security profiles strictPQProfile
// ("STRICT"), permissiveProfile ("PERMISSIVE"), fipsProfile ("FIPS") and
// ForkClassicalCompatUnsafeProfile, and the bridge profiles strictPQBridgeProfile and
// bridgeClassicalCompat. Builtins() returns them.
//
// The start-up checks first run MustValidate on both bridge profiles, then MustComputeHash on the
// four chain security profiles in the order above, storing each digest in the profile's
// ProfileHash. They run exactly once, on the first call of Builtins() or RunStartupChecks(), and
// no record is visible before they have passed. A failing record stops the process (exit status
// 2) through those Must operations; a failing bridge stops it before any profile is hashed.
// RunStartupChecks is called first thing in main, before the command line is read, so that a
// broken record stops the process before anything is written.
#pragma once

#include "qor/common/export.h"
#include "qor/consensus/config/bridge_profile.h"
#include "qor/consensus/config/security_profile.h"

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

// The built-in records after the start-up checks: each ProfileHash holds its profile's digest.
// The same records, unchanged, on every call.
QOR_EXPORT const BuiltinRecords& Builtins();

// Runs the start-up checks over the built-in records unless they have run already.
QOR_EXPORT void RunStartupChecks();

}  // namespace qor::config
