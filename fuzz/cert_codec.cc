// The certificate decoder reads any bytes without fault, and whatever it decodes encodes back to
// exactly the bytes it came from.
#include "qor/consensus/engine/chain/cert_codec.h"

#include "check.h"

using pellar::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const qor::ByteView wire(data, size);
  const auto qc = qor::chain::UnmarshalBinary(wire);
  if (!qc) return 0;
  const auto back = qor::chain::MarshalBinary(&*qc);
  Check(back.has_value(), "MarshalBinary encodes what UnmarshalBinary decoded");
  Check(qor::Bytes(wire.begin(), wire.end()) == *back, "the encoding round-trips byte for byte");
  return 0;
}
