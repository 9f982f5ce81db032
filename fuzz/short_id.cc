// ShortID parsing: what parses prints back as the same cb58 text, with the prefix when one is
// asked for; only 20 bytes make a ShortID.
#include <algorithm>

#include "check.h"
#include "qor/crypto/cb58/cb58.h"
#include "qor/ids/id.h"

using pellar::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = pellar::fuzz::Text(data, size);
  if (const auto id = qor::ids::ShortFromString(text)) {
    const auto again = qor::cb58::Encode(id->bytes);
    Check(again && *again == text, "ShortFromString: the ID encodes to the text");
  }
  if (const auto id = qor::ids::ShortFromPrefixedString(text, qor::ids::kNodeIDPrefix)) {
    const auto again = qor::cb58::Encode(id->bytes);
    Check(again && std::string(qor::ids::kNodeIDPrefix) + *again == text,
          "ShortFromPrefixedString: prefix and encoded ID give the text");
  }
  const auto id = qor::ids::ToShortID({data, size});
  Check(id.has_value() == (size == 20), "ToShortID: exactly 20 bytes");
  if (id) Check(std::equal(id->bytes.begin(), id->bytes.end(), data), "ToShortID: the bytes");
  return 0;
}
