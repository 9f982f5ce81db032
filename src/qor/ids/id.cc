/*
 * Converts node IDs to and from text. Parsing is a chain: UnmarshalJSON strips the quotes,
 * NodeIDFromString supplies the prefix, ShortFromPrefixedString removes it, ShortFromString
 * decodes the cb58 payload and ToShortID checks its length. Each step hands the error of the one
 * below upwards unchanged, so callers can still match its sentinel.
 */
#include "qor/ids/id.h"

#include "qor/crypto/cb58/cb58.h"
#include "qor/crypto/hash/hash.h"

namespace qor::ids {

// The extern declarations in the header give these constants external linkage; constexpr alone
// would keep them local to this translation unit.
constexpr errors::Sentinel errShortNodeID{"insufficient NodeID length"};
constexpr errors::Sentinel errMissingQuotes{"first and last characters should be quotes"};
constexpr errors::Sentinel ErrMissingPrefix{"is missing the prefix"};

namespace {

// Inputs of up to this many bytes are too short to be a quoted node ID.
constexpr std::size_t kMinNodeIDJSONLen = 9;

}  // namespace

std::string NodeID::String() const {
  // 20 bytes are far below the encoder's limit, so it cannot fail.
  return std::string(kNodeIDPrefix) + *cb58::Encode(bytes);
}

qor::Bytes NodeID::Bytes() const { return qor::Bytes(bytes.begin(), bytes.end()); }

qor::Bytes NodeID::MarshalJSON() const {
  const std::string text = String();
  qor::Bytes out;
  // Two extra bytes for the quotes. The text needs no escaping, since neither the prefix nor
  // Base58 contains a quote or a backslash.
  out.reserve(text.size() + 2);
  out.push_back('"');
  out.insert(out.end(), text.begin(), text.end());
  out.push_back('"');
  return out;
}

qor::Bytes NodeID::MarshalText() const {
  const std::string text = String();
  return qor::Bytes(text.begin(), text.end());
}

errors::Status NodeID::UnmarshalJSON(ByteView b) {
  const std::string_view text(reinterpret_cast<const char*>(b.data()), b.size());
  // Must precede the length check, which would refuse these four bytes.
  if (text == "null") return errors::Ok();
  // The quotes and the prefix alone take 2 + 7 = 9 bytes. This check also guards front() and
  // back(), which are undefined on an empty view, and the subtraction of 2 below.
  if (text.size() <= kMinNodeIDJSONLen) {
    return std::unexpected(
        errors::Errorf("%w: expected to be > %d", errShortNodeID, kMinNodeIDJSONLen));
  }
  if (text.front() != '"' || text.back() != '"')
    return std::unexpected(errors::Error(errMissingQuotes));

  errors::Result<NodeID> parsed = NodeIDFromString(text.substr(1, text.size() - 2));
  if (!parsed) {
    *this = EmptyNodeID;
    return std::unexpected(std::move(parsed.error()));
  }
  *this = *parsed;
  return errors::Ok();
}

errors::Status NodeID::UnmarshalText(ByteView text) { return UnmarshalJSON(text); }

errors::Result<ShortID> ToShortID(ByteView bytes) {
  errors::Result<hash::Hash160> h = hash::ToHash160(bytes);
  if (!h) return std::unexpected(std::move(h.error()));
  return ShortID{*h};
}

errors::Result<ShortID> ShortFromString(std::string_view id_str) {
  errors::Result<qor::Bytes> payload = cb58::Decode(id_str);
  if (!payload) return std::unexpected(std::move(payload.error()));
  return ToShortID(*payload);
}

errors::Result<ShortID> ShortFromPrefixedString(std::string_view id_str, std::string_view prefix) {
  if (!id_str.starts_with(prefix)) {
    return std::unexpected(errors::Errorf("ID: %s %w: %s", id_str, ErrMissingPrefix, prefix));
  }
  // The prefix check guarantees that this offset is within the text, so substr cannot throw.
  return ShortFromString(id_str.substr(prefix.size()));
}

errors::Result<NodeID> NodeIDFromString(std::string_view node_id_str) {
  errors::Result<ShortID> id = ShortFromPrefixedString(node_id_str, kNodeIDPrefix);
  if (!id) return std::unexpected(std::move(id.error()));
  return NodeID{id->bytes};
}

}  // namespace qor::ids
