/*
 * Turns requests and replies into single JSON lines and back, with an operation's key table
 * deciding how its inputs and outputs are written and how its inputs are checked. Rows being
 * written pass through WireRow; ParseRequest reverses that with FromWire, so its result can be
 * handed to Operation::Run. The parsers start alike: ObjectLine bounds and reads the text, IdOf
 * takes the id, then the members are checked, and the first failure is returned. ParseReply keeps
 * outputs as JSON text for comparison instead of typed values. Nothing is remembered between
 * calls, so the caller supplies the id a reply must carry.
 */
#include "pellar/diff/protocol.h"

#include <algorithm>
#include <charconv>
#include <initializer_list>
#include <limits>
#include <utility>

#include "pellar/json_reader.h"

namespace pellar::diff {

namespace {

using qor::errors::Errorf;
using qor::errors::Result;

// The kinds sent as strings. FromWire has its own cases for these two kinds, so a change here must
// be made there as well, or requests written by RequestLine would no longer parse.
bool Wide(cases::Kind kind) { return kind == cases::Kind::kU64 || kind == cases::Kind::kI64; }

// `value` as it travels: the 64-bit kinds as decimal strings, everything else as it is.
Value OnWire(cases::Kind kind, const Value& value) {
  if (!Wide(kind)) return value;
  // The type held decides the conversion, not the key's signedness. A value holding neither 64-bit
  // type goes out unchanged.
  if (const auto* u = std::get_if<std::uint64_t>(&value)) return std::to_string(*u);
  if (const auto* i = std::get_if<std::int64_t>(&value)) return std::to_string(*i);
  return value;
}

// Finds each value's kind by name. A name without a key counts as text and so passes through as it
// is.
Row WireRow(std::span<const cases::Key> keys, const Row& row) {
  Row wire;
  for (const auto& [name, value] : row) {
    cases::Kind kind = cases::Kind::kText;
    for (const cases::Key& k : keys) {
      if (k.name == name) kind = k.kind;
    }
    wire.emplace(name, OnWire(kind, value));
  }
  return wire;
}

// Accepts one spelling per number: "7" and "-7" pass for a signed type, while "", "07", "-07" and
// "-0" fail.
template <class Int>
bool ParseDecimal(std::string_view text, Int& out) {
  if (text.empty() || (text.size() > 1 && text[0] == '0') || text == "-0" ||
      (text.size() > 1 && text[0] == '-' && text[1] == '0')) {
    return false;
  }
  // from_chars takes no leading plus or space, takes a minus for signed types only, and reports
  // overflow in ec, as for 18446744073709551616 in 64 unsigned bits. It stops at the first
  // character it cannot use, so the end test is what rejects "1.0" and "1e3".
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

// Wrapping with %w lets a caller match ErrProtocol while the text names the detail.
qor::errors::Error Malformed(std::string_view what) { return Errorf("%w: %s", ErrProtocol, what); }

// The request's input `value` for `key`, as Operation::Run takes it.
Result<Value> FromWire(const cases::Key& key, const Json& value) {
  using K = cases::Kind;
  const std::string what = "input \"" + std::string(key.name) + "\"";
  switch (key.kind) {
    case K::kHex:
    case K::kHexList:
    case K::kText:
      if (value.kind != Json::Kind::kString)
        return std::unexpected(Malformed(what + " is not a string"));
      // Hex is not decoded here; its digits are passed on as text.
      return Value(value.text);
    case K::kBool:
      if (value.kind != Json::Kind::kBool)
        return std::unexpected(Malformed(what + " is not a boolean"));
      return Value(value.text == "true");
    case K::kI64: {
      std::int64_t v = 0;
      // A bare JSON number is refused even when it is small: 5 fails where "5" passes.
      if (value.kind != Json::Kind::kString || !ParseDecimal(value.text, v)) {
        return std::unexpected(Malformed(what + " is not a signed 64-bit decimal string"));
      }
      return Value(v);
    }
    case K::kU64: {
      std::uint64_t v = 0;
      if (value.kind != Json::Kind::kString || !ParseDecimal(value.text, v)) {
        return std::unexpected(Malformed(what + " is not an unsigned 64-bit decimal string"));
      }
      return Value(v);
    }
    // The remaining kinds must be bare numbers without sign, fraction or exponent. The bound
    // applied here is 64 bits, so 4294967296 gets through this step.
    default: {
      std::uint64_t v = 0;
      if (value.kind != Json::Kind::kNumber || !ParseDecimal(value.text, v)) {
        return std::unexpected(Malformed(what + " is not an unsigned integer"));
      }
      return Value(v);
    }
  }
}

// The reply's id, when it has one.
Result<std::uint64_t> IdOf(const Json& doc) {
  std::uint64_t id = 0;
  const Json& j = doc["id"];
  if (j.kind != Json::Kind::kNumber || !ParseDecimal(j.text, id)) {
    return std::unexpected(Malformed("no \"id\" that is an unsigned integer"));
  }
  return id;
}

// Ok when every member of `doc` is one of `keys`; otherwise the unknown keys, named.
qor::errors::Status KnownKeys(const Json& doc, std::initializer_list<std::string_view> keys) {
  std::string unknown;
  std::size_t n = 0;
  for (const Json::Member& m : doc.members) {
    if (std::find(keys.begin(), keys.end(), m.key) != keys.end()) continue;
    // Keys are JSON-encoded so that quotes or control characters in them cannot garble the
    // message. The count n places the commas and picks "key" or "keys".
    unknown += (n++ == 0 ? "" : ", ") + EncodeValue(m.key);
  }
  if (n == 0) return {};
  return std::unexpected(Malformed((n == 1 ? "unknown key " : "unknown keys ") + unknown));
}

Result<Json> ObjectLine(std::string_view line) {
  // A line holds a handful of flat values; these limits bound a hostile one.
  auto doc = ReadJson(line, JsonLimits{.max_depth = 4, .max_values = 4096});
  // Both errors are wrapped, so the reader's own reason stays available beside ErrProtocol.
  if (!doc) return std::unexpected(Errorf("%w: %w", ErrProtocol, doc.error()));
  if (doc->kind != Json::Kind::kObject) return std::unexpected(Malformed("not a JSON object"));
  return doc;
}

}  // namespace

std::string RequestLine(std::uint64_t id, const cases::Operation& op, const Row& inputs) {
  // The conversion has to come before encoding, because the key kinds are no longer at hand once
  // the row is text.
  return "{\"id\":" + std::to_string(id) + ",\"in\":" + EncodeLine(WireRow(op.inputs, inputs)) +
         ",\"op\":" + EncodeValue(std::string(op.name)) + "}";
}

// The id 0 is fixed, and ParseOperationsReply insists on it.
std::string OperationsRequestLine() {
  return "{\"id\":0,\"op\":" + EncodeValue(std::string(kOperationsOp)) + "}";
}

Result<Request> ParseRequest(std::string_view line) {
  auto doc = ObjectLine(line);
  if (!doc) return std::unexpected(doc.error());
  auto id = IdOf(*doc);
  if (!id) return std::unexpected(id.error());
  const Json& op = (*doc)["op"];
  if (op.kind != Json::Kind::kString) return std::unexpected(Malformed("no \"op\" string"));
  Request request{*id, nullptr, {}};
  // Returns before "in" is looked at, since this request has no inputs. The operation stays null,
  // so callers must test it before using it.
  if (op.text == kOperationsOp) return request;
  const cases::Operation* operation = cases::FindOperation(op.text);
  if (operation == nullptr) return std::unexpected(Malformed("unknown operation " + op.text));
  request.op = operation;
  const Json& in = (*doc)["in"];
  if (in.kind != Json::Kind::kObject) return std::unexpected(Malformed("no \"in\" object"));
  for (const Json::Member& m : in.members) {
    const cases::Key* key = nullptr;
    for (const cases::Key& k : operation->inputs) {
      if (k.name == m.key) key = &k;
    }
    if (key == nullptr) return std::unexpected(Malformed("unknown input \"" + m.key + "\""));
    auto value = FromWire(*key, m.value);
    if (!value) return std::unexpected(value.error());
    // emplace keeps the first value and reports false for a repeated name, which makes a duplicate
    // an error instead of silently dropping one value.
    if (!request.inputs.emplace(m.key, std::move(*value)).second) {
      return std::unexpected(Malformed("input \"" + m.key + "\" twice"));
    }
  }
  // Each stored name is a known key and none is stored twice, so with distinct key names equal
  // counts mean that nothing is missing. Two inputs given for three keys fail here.
  if (request.inputs.size() != operation->inputs.size()) {
    return std::unexpected(Malformed("inputs missing"));
  }
  return request;
}

std::string ReplyLine(std::uint64_t id, const cases::Operation& op, const Row& answer) {
  // The error key alone marks a refusal. Its row is copied so the id can join the other members at
  // the top level, whereas outputs are nested under "out".
  if (answer.contains(std::string(cases::kErrorKey))) {
    Row refusal = answer;
    refusal["id"] = id;
    return EncodeLine(refusal);
  }
  return "{\"id\":" + std::to_string(id) + ",\"out\":" + EncodeLine(WireRow(op.outputs, answer)) +
         "}";
}

std::string OperationsReplyLine(const std::vector<std::string_view>& ops) {
  std::string line = "{\"id\":0,\"ops\":[";
  for (std::size_t i = 0; i < ops.size(); ++i) {
    if (i > 0) line.push_back(',');
    line += EncodeValue(std::string(ops[i]));
  }
  return line + "]}";
}

Result<Reply> ParseReply(std::string_view line, std::uint64_t id) {
  auto doc = ObjectLine(line);
  if (!doc) return std::unexpected(doc.error());
  auto got = IdOf(*doc);
  if (!got) return std::unexpected(got.error());
  // Checked before the body, so a reply with id 6 to request 5 is reported as ErrWrongId even if
  // its other members are bad too.
  if (*got != id) {
    return std::unexpected(
        Errorf("%w: the reply to request %d came with id %d", ErrWrongId, id, *got));
  }
  if (auto known = KnownKeys(*doc, {"id", "out", "error", "sentinel"}); !known) {
    return std::unexpected(known.error());
  }
  Reply reply;
  const Json& out = (*doc)["out"];
  const Json& error = (*doc)["error"];
  const Json& sentinel = (*doc)["sentinel"];
  // Tests presence whatever the type, so "out" beside an "error" of null is still caught as a
  // contradiction.
  const auto has = [&](std::string_view key) {
    return std::any_of(doc->members.begin(), doc->members.end(),
                       [&](const Json::Member& m) { return m.key == key; });
  };
  if (has("out") && (has("error") || has("sentinel"))) {
    return std::unexpected(Malformed(std::string("both \"out\" and ") +
                                     (has("error") ? "\"error\"" : "\"sentinel\"") +
                                     ": a reply is either an answer or a refusal"));
  }
  // Both must be strings. A reply with "error" alone falls through and is refused below for having
  // no "out" object.
  if (error.kind == Json::Kind::kString && sentinel.kind == Json::Kind::kString) {
    reply.error = error.text;
    reply.sentinel = sentinel.text;
    return reply;
  }
  if (out.kind != Json::Kind::kObject) {
    return std::unexpected(Malformed("neither \"out\" nor \"error\" and \"sentinel\""));
  }
  for (const Json::Member& m : out.members) {
    std::string text;
    switch (m.value.kind) {
      case Json::Kind::kString:
        // Re-encoding makes two escapings of the same text compare equal, and the quotes keep the
        // string "1" apart from the number 1.
        text = EncodeValue(m.value.text);
        break;
      case Json::Kind::kNumber:
      case Json::Kind::kBool:
        text = m.value.text;
        break;
      default:
        return std::unexpected(
            Malformed("output \"" + m.key + "\" is " + std::string(KindName(m.value.kind))));
    }
    if (!reply.out.emplace(m.key, std::move(text)).second) {
      return std::unexpected(Malformed("output \"" + m.key + "\" twice"));
    }
  }
  return reply;
}

// Names are returned in the order sent, without looking them up or removing duplicates. An empty
// array gives an empty list, not an error.
Result<std::vector<std::string>> ParseOperationsReply(std::string_view line) {
  auto doc = ObjectLine(line);
  if (!doc) return std::unexpected(doc.error());
  auto id = IdOf(*doc);
  if (!id) return std::unexpected(id.error());
  if (*id != 0) {
    return std::unexpected(Errorf("%w: the reply to request 0 came with id %d", ErrWrongId, *id));
  }
  if (auto known = KnownKeys(*doc, {"id", "ops"}); !known) return std::unexpected(known.error());
  const Json& ops = (*doc)["ops"];
  if (ops.kind != Json::Kind::kArray) return std::unexpected(Malformed("no \"ops\" array"));
  std::vector<std::string> names;
  for (const Json& op : ops.items) {
    if (op.kind != Json::Kind::kString)
      return std::unexpected(Malformed("an \"ops\" item is not a string"));
    names.push_back(op.text);
  }
  return names;
}

}  // namespace pellar::diff
