// The corpus writer: one JSON file per generator, written whole, then reported on standard output.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pellar/json.h"

namespace pellar {

// `dir` and `name` joined with one "/" and lexically cleaned: repeated separators become one,
// "." elements are dropped, an element followed by ".." is dropped with it, a trailing separator
// is removed. An empty `dir` gives `name` alone; a path that cleans to nothing gives ".".
std::string joinPath(std::string_view dir, std::string_view name);

// Encodes `rows`, writes them to joinPath(dir, name) in one pass (created with mode 0644 under
// the process's umask, or truncated; the directory is never created) and prints
// "  <name> (<n> rows)". Any failure stops the process with a message naming the operation, the
// joined path and the system's reason; no progress line is printed then.
void write(std::string_view dir, std::string_view name, const std::vector<Row>& rows);

}  // namespace pellar
