// Test support only: reading the corpus rows a generator returns.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "pellar/json.h"

namespace qor::testing {

// The text under `key`; the row must hold one there.
inline const std::string& Text(const pellar::Row& row, const std::string& key) {
  return std::get<std::string>(row.at(key));
}

// The row's keys, in the order they are written (ascending).
inline std::vector<std::string> Keys(const pellar::Row& row) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : row) keys.push_back(key);
  return keys;
}

}  // namespace qor::testing
