// Test support: command lines a program answers with its usage (status 0) or refuses (status 2),
// checked through the program's options parser.
#pragma once

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "pellar/flags.h"

namespace qor::testing {

struct ExitCase {
  std::vector<std::string_view> args;
  std::string first_line;  // empty: the usage text alone
  int status;
};

// Each case's arguments given to `parse` give an Exit with the case's status and message: its
// first line followed by `usage`, or `usage` alone.
template <class Parse>
void ExpectExits(const Parse& parse, std::span<const ExitCase> cases, std::string_view usage) {
  for (const ExitCase& c : cases) {
    const auto got = parse(c.args);
    ASSERT_TRUE(std::holds_alternative<pellar::Exit>(got)) << c.first_line;
    const pellar::Exit& exit = std::get<pellar::Exit>(got);
    EXPECT_EQ(exit.status, c.status) << c.first_line;
    EXPECT_EQ(exit.message,
              c.first_line.empty() ? std::string(usage) : c.first_line + "\n" + std::string(usage));
  }
}

}  // namespace qor::testing
