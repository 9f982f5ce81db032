// The operations of stake and committee thresholds: each with its keys, its body, its body through
// qor.h and its random requests (values at and near the edges of the formulas); and their cases of
// the catalogue, thresholds.json.
#include <cstdint>
#include <limits>
#include <utility>

#include "pellar/cases/catalogue.h"
#include "pellar/cases/ops.h"
#include "pellar/cases/random.h"
#include "pellar/cases/request.h"
#include "qor/consensus/config/stake.h"
#include "qor/consensus/engine/chain/quorum.h"
#include "qor/qor.h"

namespace pellar::cases::ops {

namespace {

namespace chain = qor::chain;
namespace config = qor::config;
using qor::errors::Result;

// Shared by the operations below, which all belong to one family.
constexpr std::string_view kFamily = "thresholds";

// The key tables are arrays with static storage, which lets Answer take one as a template argument
// by reference. The two input tables are shared between operations, while each operation has an
// output table of its own.
constexpr Key kTotal[] = {Of("total", Kind::kU64)};
constexpr Key kTwoThirds[] = {Of("two_thirds_floor", Kind::kU64)};
constexpr Key kHalf[] = {Of("half_floor", Kind::kU64)};
constexpr Key kN[] = {Of("n", Kind::kI64)};
constexpr Key kSupermajority[] = {Of("equal_stake_supermajority", Kind::kI64)};
constexpr Key kQuorum[] = {Of("vesk_quorum", Kind::kI64)};
constexpr Key kSignerFloor[] = {Of("vesk_signer_floor", Kind::kI64)};
constexpr Key kAlpha[] = {Of("alpha_for_k", Kind::kI64)};

// The one output of a threshold, named as its key.
template <const Key (&Out)[1], class T>
Result<Row> Answer(T value) {
  // The type of value picks the alternative stored in the row, so it has to agree with the kind of
  // the output key: std::uint64_t for kU64 and std::int64_t for kI64.
  return Row{{std::string(Out[0].name), value}};
}

// The key is spelled out here and must stay the same as in kTotal, or the generated requests would
// be malformed.
Row RandomTotal(Random& r) { return Row{{"total", EdgeU64(r)}}; }
Row RandomN(Random& r) { return Row{{"n", EdgeI64(r)}}; }

}  // namespace

// With constinit the object needs no run-time initialisation, so code that runs during start-up in
// another translation unit can already read it or take its address. That works because the tables
// are constexpr and the lambdas capture nothing.
constinit const Operation kTwoThirdsStakeFloor{
    "two_thirds_stake_floor",
    kFamily,
    kTotal,
    kTwoThirds,
    kNoSentinels,
    [](const In& in) { return Answer<kTwoThirds>(config::TwoThirdsStakeFloor(in.U("total"))); },
    [](const In& in) {
      // Braces fix the alternative to the one the first body stores, so that rows of the two
      // bodies can be compared, and a result type that might lose values would not compile.
      return Answer<kTwoThirds>(std::uint64_t{qor_two_thirds_stake_floor(in.U("total"))});
    },
    RandomTotal,
};

constinit const Operation kHalfStakeFloor{
    "half_stake_floor",
    kFamily,
    kTotal,
    kHalf,
    kNoSentinels,
    [](const In& in) { return Answer<kHalf>(config::HalfStakeFloor(in.U("total"))); },
    [](const In& in) { return Answer<kHalf>(std::uint64_t{qor_half_stake_floor(in.U("total"))}); },
    RandomTotal,
};

// The committee size is signed, and both bodies get it as it stands; zero and negative sizes are
// requests the functions have to answer, not malformed ones.
constinit const Operation kEqualStakeSupermajorityThreshold{
    "equal_stake_supermajority_threshold",
    kFamily,
    kN,
    kSupermajority,
    kNoSentinels,
    [](const In& in) {
      return Answer<kSupermajority>(config::EqualStakeSupermajorityThreshold(in.I("n")));
    },
    [](const In& in) {
      return Answer<kSupermajority>(
          std::int64_t{qor_equal_stake_supermajority_threshold(in.I("n"))});
    },
    RandomN,
};

// For a committee of 4 the quorum is 3.
constinit const Operation kVeskQuorum{
    "vesk_quorum",
    kFamily,
    kN,
    kQuorum,
    kNoSentinels,
    [](const In& in) { return Answer<kQuorum>(chain::VeskQuorum(in.I("n"))); },
    [](const In& in) { return Answer<kQuorum>(std::int64_t{qor_vesk_quorum(in.I("n"))}); },
    RandomN,
};

constinit const Operation kVeskSignerFloor{
    "vesk_signer_floor",
    kFamily,
    kN,
    kSignerFloor,
    kNoSentinels,
    [](const In& in) { return Answer<kSignerFloor>(chain::VeskSignerFloor(in.I("n"))); },
    [](const In& in) {
      return Answer<kSignerFloor>(std::int64_t{qor_vesk_signer_floor(in.I("n"))});
    },
    RandomN,
};

// This one cannot use RandomN, whose values reach both ends of the signed range, so it brings its
// own generator. For n = 100 the result is 69.
constinit const Operation kAlphaForK{
    "alpha_for_k",
    kFamily,
    kN,
    kAlpha,
    kNoSentinels,
    [](const In& in) { return Answer<kAlpha>(config::AlphaForK(in.I("n"))); },
    [](const In& in) { return Answer<kAlpha>(std::int64_t{qor_alpha_for_k(in.I("n"))}); },
    [](Random& r) {
      // Exact results are fixed for |k| up to 2^53 only.
      const std::int64_t k = r.OneIn(2) ? static_cast<std::int64_t>(r.Below(5000))
                                        : static_cast<std::int64_t>(r.Bits() >> 11);
      // Bits() >> 11 leaves 53 bits, so k is at most 2^53 - 1. The lowest signed value therefore
      // cannot occur, and the negation cannot overflow.
      return Row{{"n", r.OneIn(4) ? -k : k}};
    },
};

// ---- thresholds.json ---------------------------------------------------------------------------

std::vector<Case> ThresholdCases() {
  // Builds 28 cases in a fixed order: five sizes for each of three operations, five for alpha, and
  // four totals for each of the two stake floors.
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  std::vector<Case> cases;
  for (const Operation* op :
       {&ops::kEqualStakeSupermajorityThreshold, &ops::kVeskQuorum, &ops::kVeskSignerFloor}) {
    // The list needs one pair type throughout, so small numbers are written as std::int64_t; a
    // bare -1 would make a pair with int and the list would not compile.
    for (const auto& [name, n] : {std::pair{"min", kMin}, std::pair{"minus_one", std::int64_t{-1}},
                                  std::pair{"five", std::int64_t{5}},
                                  std::pair{"seven", std::int64_t{7}}, std::pair{"max", kMax}}) {
      // The same names recur for each operation, so a name identifies a case only together with
      // its operation.
      cases.push_back(op->Case(name, Row{{"n", n}}));
    }
  }
  // Exact in doubles up to 2^53; beyond that the result is not fixed.
  for (const auto& [name, n] :
       {std::pair{"minus_one", std::int64_t{-1}}, std::pair{"minus_hundred", std::int64_t{-100}},
        std::pair{"five", std::int64_t{5}}, std::pair{"ten_thousand", std::int64_t{10000}},
        std::pair{"two_to_the_40", std::int64_t{1} << 40}}) {
    cases.push_back(ops::kAlphaForK.Case(name, Row{{"n", n}}));
  }
  // Doubling 2^63 no longer fits in 64 bits, so these totals show whether a formula multiplies
  // before it divides. The next total is odd, and its half rounds down to 2^62 like that of 2^63.
  // Two thirds of the multiple of three is exactly 2000000000000000000.
  for (const auto& [name, total] :
       {std::pair{"two_to_the_63", std::uint64_t{1} << 63},
        std::pair{"two_to_the_63_plus_one", (std::uint64_t{1} << 63) + 1},
        std::pair{"multiple_of_three", std::uint64_t{3000000000000000000u}},
        std::pair{"two_to_the_32", std::uint64_t{1} << 32}}) {
    // Both floors get the same totals under the same names.
    cases.push_back(ops::kTwoThirdsStakeFloor.Case(name, Row{{"total", total}}));
    cases.push_back(ops::kHalfStakeFloor.Case(name, Row{{"total", total}}));
  }
  return cases;
}

}  // namespace pellar::cases::ops
