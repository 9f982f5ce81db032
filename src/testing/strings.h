// Test support: text concatenation by appending. g++ 12 at -O3 raises a false -Wrestrict on
// `"literal" + std::string` (operator+ inserts at the front of a temporary); Cat appends instead.
#pragma once

#include <string>
#include <string_view>

namespace qor::testing {

template <class... Parts>
std::string Cat(const Parts&... parts) {
  std::string out;
  (out.append(std::string_view(parts)), ...);
  return out;
}

}  // namespace qor::testing
