// profile_digests prints the canonical digest of each built-in chain security profile, one line
// per profile in start-up order: the profile's name, a space, and its 48-byte digest as lower-case
// hex. It runs the same start-up checks as pellar, and stops with status 2 and the failure's text
// if a record is broken.
// Takes no arguments.
#include <cstdio>
#include <string>

#include "qor/consensus/config/profiles.h"
#include "qor/hex/hex.h"

int main() {
  using namespace qor::config;
  const auto builtins = Builtins();
  if (!builtins) {
    std::fprintf(stderr, "%s\n", std::string(builtins.error().Text()).c_str());
    return 2;
  }
  const BuiltinRecords& records = **builtins;
  for (const ChainSecurityProfile* p :
       {&records.strictPQProfile, &records.permissiveProfile, &records.fipsProfile,
        &records.ForkClassicalCompatUnsafeProfile}) {
    std::printf("%s %s\n", p->ProfileName.c_str(), qor::hex::Encode(p->ProfileHash).c_str());
  }
  return 0;
}
