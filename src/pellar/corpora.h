// The six corpus files in the order they are written, each with the generator that fills it.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "pellar/json.h"

namespace pellar {

struct Corpus {
  std::string_view file;
  std::vector<Row> (*generate)();
};

std::span<const Corpus> corpora();

}  // namespace pellar
