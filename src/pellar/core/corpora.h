// The core generators: the six files of the core suite, each with the generator that fills it,
// in the order they are written, and the fixtures they are made from (cert/fixtures.h). Built on
// the library and pellar_base alone (json, fatal); the cases and the programs build on it.
#pragma once

#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "pellar/json.h"

namespace pellar {

struct Corpus {
  std::string_view file;
  std::function<std::vector<Row>()> generate;
};

// The six core files.
std::span<const Corpus> Corpora();

}  // namespace pellar
