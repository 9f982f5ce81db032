/*
 * The switch has no default, so compilers can warn when a new enumerator lacks a name here.
 */
#include "qor/consensus/engine/chain/finality.h"

namespace qor::chain {

std::string_view String(Finality tier) {
  switch (tier) {
    case Ambrel:
      return "ambrel";
    case Rusk:
      return "rusk";
    case Vesk:
      return "vesk";
    case Orrin:
      return "orrin";
    case Dalm:
      return "dalm";
  }
  return "unknown";
}

}  // namespace qor::chain
