// Node ID text, JSON and text unmarshalling: what parses prints back as the same text; a refused
// JSON or text input leaves the node ID either as it was or empty, and "null" changes nothing.
#include <algorithm>

#include "check.h"
#include "qor/ids/id.h"

using pellar::fuzz::Check;
using qor::ids::NodeID;

namespace {

constexpr NodeID kBefore = [] {
  NodeID id;
  id.bytes.fill(0xab);
  return id;
}();

void CheckUnmarshal(qor::errors::Status (NodeID::*unmarshal)(qor::ByteView), qor::ByteView input,
                    const char* ok_property, const char* refused_property) {
  NodeID id = kBefore;
  const std::string_view text(reinterpret_cast<const char*>(input.data()), input.size());
  if ((id.*unmarshal)(input)) {
    Check(text == "null" ? id == kBefore : pellar::fuzz::Equal(id.MarshalJSON(), text),
          ok_property);
  } else {
    Check(id == kBefore || id == qor::ids::EmptyNodeID, refused_property);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = pellar::fuzz::Text(data, size);
  if (const auto id = qor::ids::NodeIDFromString(text)) {
    Check(id->String() == text, "NodeIDFromString: the node ID prints as the text");
    Check(pellar::fuzz::Equal(id->MarshalText(), text), "MarshalText gives the text");
  }
  CheckUnmarshal(&NodeID::UnmarshalJSON, {data, size}, "UnmarshalJSON: marshals back to the input",
                 "UnmarshalJSON: a refusal leaves the ID as it was or empty");
  CheckUnmarshal(&NodeID::UnmarshalText, {data, size}, "UnmarshalText: marshals back to the input",
                 "UnmarshalText: a refusal leaves the ID as it was or empty");
  return 0;
}
