// The built-in records and the start-up checks that hold them.
//
// Six records live for the whole process: the chain security profiles strictPQProfile ("STRICT"),
// permissiveProfile ("PERMISSIVE"), fipsProfile ("FIPS") and ForkClassicalCompatUnsafeProfile,
// and the bridge profiles strictPQBridgeProfile and bridgeClassicalCompat. Only the fork profile
// is exported; the others are reached through detail::builtinRecords().
//
// The start-up checks first run MustValidate on both bridge profiles, then MustComputeHash on the
// four chain security profiles in the order above, storing each digest in the profile's
// ProfileHash. A failing record stops the process (exit status 2) before anything is written; a
// failing bridge stops it before any profile is hashed. RunStartupChecks is called first thing in
// main, before the command line is read, and runs the checks exactly once; afterwards the records
// are only read.
#pragma once

#include "qor/consensus/config/bridge_profile.h"
#include "qor/consensus/config/security_profile.h"

namespace qor::config {

// FORK_CLASSICAL_COMPAT_UNSAFE: classical wallets, transactions, contract authorisation and key
// exchange, no recovery scheme. ProfileHash is set by RunStartupChecks.
extern ChainSecurityProfile ForkClassicalCompatUnsafeProfile;

// The records the start-up checks run over, by reference.
struct StartupRecords {
  const BridgeProfile& strictPQBridgeProfile;
  const BridgeProfile& bridgeClassicalCompat;
  ChainSecurityProfile& strictPQProfile;
  ChainSecurityProfile& permissiveProfile;
  ChainSecurityProfile& fipsProfile;
  ChainSecurityProfile& ForkClassicalCompatUnsafeProfile;
};

// The start-up checks over `records`: both bridges validated, then the four profiles hashed into
// their ProfileHash, in the order of the fields. Stops the process on the first failure.
void runStartupChecks(const StartupRecords& records);

// runStartupChecks over the built-in records, once per process however often it is called.
void RunStartupChecks();

namespace detail {

// The six built-in records themselves, internal to the profile subsystem.
StartupRecords builtinRecords();

}  // namespace detail
}  // namespace qor::config
