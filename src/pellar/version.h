// The version of pellar and of the corpus it writes: the project's version, which the build
// passes in (project(VERSION) in the top CMakeLists.txt), the same as the library's qor_version().
#pragma once

#include <string_view>

namespace pellar {

inline constexpr std::string_view kVersion = PELLAR_VERSION;

}  // namespace pellar
