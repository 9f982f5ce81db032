#include "pellar/cases/catalogue.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "pellar/cases/ops.h"

namespace pellar::cases {
namespace {

TEST(CatalogueTest, EveryCaseIsWellFormedAndNamedOnce) {
  std::set<std::string> names, files;
  for (const CaseFile& file : catalogue()) {
    EXPECT_TRUE(files.insert(std::string(file.file)).second) << file.file;
    for (const Case& c : file.cases()) {
      EXPECT_TRUE(names.insert(c.name).second) << c.name << " named twice";
      const auto answer = cases::Run(c.op, c.inputs);
      EXPECT_TRUE(answer.has_value()) << c.name << ": " << answer.error().Text();
    }
  }
}

}  // namespace
}  // namespace pellar::cases
