// Hex text: what decodes encodes back to the same text in lower case; any bytes survive a round
// trip.
#include "qor/hex/hex.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "check.h"

using pellar::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = pellar::fuzz::Text(data, size);
  if (const auto bytes = qor::hex::Decode(text)) {
    std::string lower(text);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    Check(qor::hex::Encode(*bytes) == lower, "hex: decoded bytes encode to the text");
  }
  const auto back = qor::hex::Decode(qor::hex::Encode({data, size}));
  Check(back && back->size() == size && std::equal(back->begin(), back->end(), data),
        "hex: bytes survive encoding and decoding");
  return 0;
}
