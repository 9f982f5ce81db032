// Internals shared by the validators of the chain security profile and the bridge profile, not
// installed.
#pragma once

#include <cstdint>
#include <expected>
#include <string_view>

#include "qor/consensus/config/pq_mode.h"
#include "qor/errors/error.h"

namespace qor::config {

// The failure of one check: a new error from `format`, wrapping the check's sentinel.
template <class... A>
std::unexpected<errors::Error> Fail(std::string_view format, const A&... args) {
  return std::unexpected(errors::Errorf(format, args...));
}

// The hash family of a record named `record` ("locked profile", "bridge profile"): unset fails
// with "%w: HashSuiteID is None — <record> must pin a hash family" wrapping `unset`, a value above
// HashSuiteBLAKE3Legacy with "%w: HashSuiteID=0x%02x is unknown" wrapping `unknown`.
[[nodiscard]] inline errors::Status HashSuiteStructural(HashSuiteID id, std::string_view record,
                                                        const errors::Sentinel& unset,
                                                        const errors::Sentinel& unknown) {
  if (id == HashSuiteNone) {
    return Fail("%w: HashSuiteID is None — %s must pin a hash family", unset, record);
  }
  if (id > HashSuiteBLAKE3Legacy) {
    return Fail("%w: HashSuiteID=0x%02x is unknown", unknown, std::uint8_t{id});
  }
  return errors::Ok();
}

}  // namespace qor::config
