// cb58: what decodes (checksum included) encodes back to the same text; any payload survives a
// round trip.
#include "qor/crypto/cb58/cb58.h"

#include <algorithm>

#include "check.h"

using pellar::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = pellar::fuzz::Text(data, size);
  if (const auto payload = qor::cb58::Decode(text)) {
    const auto again = qor::cb58::Encode(*payload);
    Check(again && *again == text, "cb58: decoded payload encodes to the text");
  }
  const auto encoded = qor::cb58::Encode({data, size});
  Check(encoded.has_value(), "cb58: a small payload encodes");
  const auto back = qor::cb58::Decode(*encoded);
  Check(back && back->size() == size && std::equal(back->begin(), back->end(), data),
        "cb58: payload survives encoding and decoding");
  return 0;
}
