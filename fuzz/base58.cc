// Base58: what decodes encodes back to the same text; any non-empty bytes survive a round trip.
#include "qor/crypto/cb58/base58.h"

#include <algorithm>

#include "check.h"

using pellar::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = pellar::fuzz::Text(data, size);
  if (const auto bytes = qor::cb58::Base58Decode(text)) {
    Check(qor::cb58::Base58Encode(*bytes) == text, "base58: decoded bytes encode to the text");
  }
  if (size > 0) {
    const auto back = qor::cb58::Base58Decode(qor::cb58::Base58Encode({data, size}));
    Check(back && back->size() == size && std::equal(back->begin(), back->end(), data),
          "base58: bytes survive encoding and decoding");
  }
  return 0;
}
