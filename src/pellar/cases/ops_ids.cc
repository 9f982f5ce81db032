// The operations of node and short IDs, their texts and JSON, cb58 and hex: each with its keys, its
// body, its body through qor.h and its random requests (texts near valid ones, payloads a byte too
// short or long, leading zero bytes); and their cases of the catalogue, node_id.json, cb58.json and
// hex.json.
#include <array>
#include <cstdint>
#include <string>
#include <utility>

#include "pellar/cases/c_calls.h"
#include "pellar/cases/catalogue.h"
#include "pellar/cases/ops.h"
#include "pellar/cases/random.h"
#include "pellar/cases/request.h"
#include "pellar/fatal.h"
#include "pellar/json_reader.h"
#include "qor/crypto/cb58/base58.h"
#include "qor/crypto/cb58/cb58.h"
#include "qor/crypto/hash/hash.h"
#include "qor/hex/hex.h"
#include "qor/ids/id.h"

namespace pellar::cases::ops {

namespace {

namespace cb58 = qor::cb58;
namespace ids = qor::ids;
using qor::Bytes;
using qor::errors::Result;
using qor::hex::Encode;

constexpr std::string_view kFamily = "ids";

// Serves in both directions: it is the input of node_id_string and the output of the two
// operations that parse a node ID. The 20 counts bytes, so the value in a row is 40 hex digits.
constexpr Key kNodeID[] = {Hex("node_id", 20)};
constexpr Key kNodeIDText[] = {Of("json", Kind::kText), Of("text", Kind::kText)};
constexpr Key kText[] = {Of("text", Kind::kText)};
constexpr Key kBytes[] = {Hex("bytes")};
// The target is an input because UnmarshalJSON works on an ID that already has a value: the text
// "null" leaves it as it was, and a row can show that only if the starting bytes are known.
constexpr Key kUnmarshalJSONIn[] = {Of("json", Kind::kText), Hex("target", 20)};
constexpr Key kShortID[] = {Hex("short_id", 20)};
constexpr Key kPrefixedIn[] = {Of("prefix", Kind::kText), Of("text", Kind::kText)};

// cb58 decoding wraps the Base58 decoder's refusals in ErrBase58Decoding (its overflow is reached
// by no text), then checks the checksum; a short ID's payload is 20 bytes, and a node ID's text
// begins with its prefix. A node ID's JSON form is longer than 9 bytes and quoted, so the text it
// decodes after the prefix is never empty.
constexpr std::array kCb58NotEmptySentinels{&cb58::ErrBase58Decoding, &cb58::ErrBase58HighBit,
                                            &cb58::ErrBase58InvalidDigit, &cb58::ErrMissingChecksum,
                                            &cb58::ErrBadChecksum};
constexpr auto kCb58DecodeSentinels =
    Join(std::array{&cb58::ErrBase58ZeroLength}, kCb58NotEmptySentinels);
constexpr std::array kHashLenSentinels{&qor::hash::ErrInvalidHashLen};
constexpr auto kShortIDSentinels = Join(kCb58DecodeSentinels, kHashLenSentinels);
// Shared by node_id_from_string and short_id_from_prefixed_string, which both take a prefix off
// the text and then decode a 20-byte payload.
constexpr auto kNodeIDSentinels = Join(std::array{&ids::ErrMissingPrefix}, kShortIDSentinels);
// Built on the list without ErrBase58ZeroLength. The prefix alone in quotes is 1 + 7 + 1 = 9 bytes
// and already refused as short, so a quoted text of 10 bytes with the prefix still has one
// character to decode.
constexpr auto kUnmarshalJSONSentinels =
    Join(std::array{&ids::errShortNodeID, &ids::errMissingQuotes, &ids::ErrMissingPrefix},
         kCb58NotEmptySentinels, kHashLenSentinels);
// Only a payload over 2 GiB.
constexpr std::array kCb58EncodeSentinels{&cb58::errEncodingOverFlow};
constexpr std::array kHexSentinels{&qor::hex::ErrInvalidHex};

// The key names in these three rows must stay those of kNodeID, kShortID and kBytes, which the
// operations give as their output keys.
Row NodeIDRow(const ids::NodeID& n) { return Row{{"node_id", Encode(n.bytes)}}; }
Row ShortIDRow(const ids::ShortID& s) { return Row{{"short_id", Encode(s.bytes)}}; }
Row BytesRow(const Bytes& b) { return Row{{"bytes", Encode(b)}}; }

// The cb58 text of a node ID's bytes (a byte short or long now and then), with the "NodeID-"
// prefix (sometimes misspelt) when `prefixed`, then changed a little.
std::string NearIDText(Random& r, bool prefixed) {
  Bytes payload = RandomNodeID(r);
  // The length changes before the text is encoded, so the checksum fits the 19 or 21 bytes and the
  // decoder gets as far as the length check. Were the text cut instead, the checksum would refuse
  // it first.
  if (r.OneIn(6)) payload.resize(r.OneIn(2) ? 19 : 21);
  // Read without a check: the payload has at most 21 bytes, and the encoder refuses only one over
  // 2 GiB.
  std::string text = *qor::cb58::Encode(payload);
  if (prefixed) text = (r.OneIn(8) ? "NodeId-" : "NodeID-") + text;
  return NearText(r, std::move(text));
}

// Up to 40 random bytes, often with leading zero bytes.
Bytes Cb58Payload(Random& r) {
  Bytes b = RandomBytes(r, r.Below(41));
  // The draw is 0 to 3 and is capped by the size, so the fill stays inside a short payload: with 2
  // bytes and a draw of 3, it writes 2. Base58 writes each leading zero byte as a "1", a path that
  // plain random bytes would rarely take.
  std::fill_n(b.begin(), std::min<std::size_t>(r.Below(4), b.size()), 0);
  return b;
}

}  // namespace

// The fields go by position: name, family, input keys, output keys, sentinels, the C++ body, the
// body through qor.h, the random requests. Input and output keys have the same type, so swapping
// them would still compile. constinit has the compiler build the object, so other files can use it
// during their own static initialization.
constinit const Operation kNodeIDString{
    "node_id_string",
    kFamily,
    kNodeID,
    kNodeIDText,
    kNoSentinels,
    [](const In& in) -> Result<Row> {
      const ids::NodeID n{in.Fixed<20>("node_id")};
      const Bytes json = n.MarshalJSON();
      return Row{{"text", n.String()}, {"json", std::string(json.begin(), json.end())}};
    },
    [](const In& in) -> Result<Row> {
      const Bytes node = in.H("node_id");
      // Receives the error of whichever call fails; Refusal then turns it and the status into the
      // result.
      const Holder h;
      char text[QOR_NODE_ID_STRING_SIZE], json[QOR_NODE_ID_JSON_SIZE];
      std::size_t text_len = 0, json_len = 0;
      qor_status s = qor_node_id_string(node.data(), text, &text_len, h.Get());
      // Runs only if the first call succeeded, so that s and the holder still describe the first
      // failure when the refusal is built. Both texts are then read by their returned lengths, not
      // up to a terminating zero.
      if (s == QOR_OK) s = qor_node_id_json(node.data(), json, &json_len, h.Get());
      if (s != QOR_OK) return h.Refusal(s);
      return Row{{"text", std::string(text, text_len)}, {"json", std::string(json, json_len)}};
    },
    [](Random& r) {
      return Row{{"node_id", Encode(RandomNodeID(r))}};
    },
};

constinit const Operation kNodeIDFromString{
    "node_id_from_string",
    kFamily,
    kText,
    kNodeID,
    kNodeIDSentinels,
    [](const In& in) { return Then(ids::NodeIDFromString(in.T("text")), NodeIDRow); },
    [](const In& in) {
      return FixedOf<QOR_NODE_ID_SIZE, qor_node_id_from_string>(in.T("text"), "node_id");
    },
    [](Random& r) {
      return Row{{"text", NearIDText(r, true)}};
    },
};

constinit const Operation kNodeIDUnmarshalJSON{
    "node_id_unmarshal_json",
    kFamily,
    kUnmarshalJSONIn,
    kNodeID,
    kUnmarshalJSONSentinels,
    [](const In& in) -> Result<Row> {
      // Starts from the request's bytes, not from zeros, so that "null" gives back exactly what
      // the request held. On a refusal only the error is returned and the target's state is not
      // reported.
      ids::NodeID target{in.Fixed<20>("target")};
      const std::string& json = in.T("json");
      const qor::errors::Status s = target.UnmarshalJSON(
          qor::ByteView(reinterpret_cast<const std::uint8_t*>(json.data()), json.size()));
      if (!s) return std::unexpected(s.error());
      return NodeIDRow(target);
    },
    [](const In& in) {
      const std::string& json = in.T("json");
      const Bytes target = in.H("target");
      return FixedOut<QOR_NODE_ID_SIZE>("node_id", [&](std::uint8_t* out, qor_error* err) {
        // The C function reads and writes the ID in place, so the output buffer must hold the
        // target before the call; otherwise "null" would return whatever the buffer held. The
        // target's key fixes it at 20 bytes, which is what keeps the copy within the buffer.
        std::copy(target.begin(), target.end(), out);
        return qor_node_id_unmarshal_json(json.data(), json.size(), out, err);
      });
    },
    [](Random& r) {
      // Quoted mostly; now and then unquoted, "null" or cut short.
      std::string json = NearIDText(r, true);
      if (!r.OneIn(8)) json = "\"" + json + "\"";
      // One request in ten is replaced: half of these by "null", half by a prefix of 0 to 10
      // bytes, which falls on both sides of the 9-byte limit.
      if (r.OneIn(10)) json = r.OneIn(2) ? "null" : std::string(Utf8Prefix(json, r.Below(11)));
      Row in{{"json", json}};
      in["target"] = Encode(RandomNodeID(r));
      return in;
    },
};

constinit const Operation kShortIDFromString{
    "short_id_from_string",
    kFamily,
    kText,
    kShortID,
    kShortIDSentinels,
    [](const In& in) { return Then(ids::ShortFromString(in.T("text")), ShortIDRow); },
    [](const In& in) {
      return FixedOf<QOR_SHORT_ID_SIZE, qor_short_id_from_string>(in.T("text"), "short_id");
    },
    [](Random& r) {
      return Row{{"text", NearIDText(r, false)}};
    },
};

constinit const Operation kShortIDFromPrefixedString{
    "short_id_from_prefixed_string",
    kFamily,
    kPrefixedIn,
    kShortID,
    kNodeIDSentinels,
    [](const In& in) {
      // The call takes the text first and the prefix second, the reverse of kPrefixedIn. Both are
      // strings, so a swap would compile; the lookup by key name is what keeps them apart.
      return Then(ids::ShortFromPrefixedString(in.T("text"), in.T("prefix")), ShortIDRow);
    },
    [](const In& in) {
      const std::string &text = in.T("text"), &prefix = in.T("prefix");
      return FixedOut<QOR_SHORT_ID_SIZE>("short_id", [&](std::uint8_t* out, qor_error* err) {
        return qor_short_id_from_prefixed_string(text.data(), text.size(), prefix.data(),
                                                 prefix.size(), out, err);
      });
    },
    [](Random& r) {
      Row in{{"text", NearIDText(r, true)}};
      // The text was made with a node ID prefix. With the empty prefix, one time in four, all of
      // it goes to the cb58 decoder, where the "-" is outside the Base58 alphabet.
      in["prefix"] = std::string(r.OneIn(4) ? "" : "NodeID-");
      return in;
    },
};

constinit const Operation kToShortID{
    "to_short_id",
    kFamily,
    kBytes,
    kShortID,
    kHashLenSentinels,
    [](const In& in) { return Then(ids::ToShortID(in.H("bytes")), ShortIDRow); },
    [](const In& in) {
      return FixedOf<QOR_SHORT_ID_SIZE, qor_to_short_id>(in.H("bytes"), "short_id");
    },
    [](Random& r) {
      // Lengths run from 18 to 22, so about one request in five has the 20 bytes that are accepted
      // and the rest fall just beside it.
      return Row{{"bytes", Encode(RandomBytes(r, 18 + r.Below(5)))}};
    },
};

constinit const Operation kCb58Encode{
    "cb58_encode",
    kFamily,
    kBytes,
    kText,
    kCb58EncodeSentinels,
    [](const In& in) {
      return Then(qor::cb58::Encode(in.H("bytes")), [](const std::string& text) {
        return Row{{"text", text}};
      });
    },
    [](const In& in) {
      // Kept in a local so that the bytes outlive the callback, which captures them by reference.
      const Bytes b = in.H("bytes");
      return BytesOut(
          "text", true, [&](std::uint8_t* out, std::size_t cap, std::size_t* len, qor_error* err) {
            // BytesOut hands out a byte buffer while the encoder writes characters, hence the
            // cast.
            return qor_cb58_encode(b.data(), b.size(), reinterpret_cast<char*>(out), cap, len, err);
          });
    },
    [](Random& r) {
      return Row{{"bytes", Encode(Cb58Payload(r))}};
    },
};

constinit const Operation kCb58Decode{
    "cb58_decode",
    kFamily,
    kText,
    kBytes,
    kCb58DecodeSentinels,
    [](const In& in) { return Then(qor::cb58::Decode(in.T("text")), BytesRow); },
    [](const In& in) { return BytesOf<qor_cb58_decode>(in.T("text"), "bytes"); },
    [](Random& r) {
      // The payload has at most 40 bytes, so encoding cannot fail here and the result is read
      // directly.
      return Row{{"text", NearText(r, *qor::cb58::Encode(Cb58Payload(r)))}};
    },
};

constinit const Operation kHexDecode{
    "hex_decode",
    kFamily,
    kText,
    kBytes,
    kHexSentinels,
    [](const In& in) { return Then(qor::hex::Decode(in.T("text")), BytesRow); },
    [](const In& in) { return BytesOf<qor_hex_decode>(in.T("text"), "bytes"); },
    [](Random& r) { return r.ChangedCatalogueCase(kHexDecode); },
};

// ---- node_id.json ------------------------------------------------------------------------------

namespace {

// The cb58 text of the bytes whose hex is `hex`: how the cases reach texts that decode to a
// chosen payload.
std::string Cb58(std::string_view hex) {
  // The hex is decoded without a check, so callers must pass valid hex; those below pass literals
  // or repeated pairs. An encoding failure ends in Fatal, since it would mean a broken case and
  // not a refusal to record.
  auto text = qor::cb58::Encode(*qor::hex::Decode(hex));
  if (!text) Fatal(std::string(text.error().Text()));
  return *text;
}

}  // namespace

std::vector<Case> NodeIDCases() {
  std::vector<Case> cases;
  // Eight bytes written out and twelve zero bytes make the 20 of a node ID. Seven zero bytes lead,
  // which is why its text below begins with seven "1" characters.
  const std::string second = Cat("0000000000000002", Repeat("00", 12));
  const std::string empty = Repeat("00", 20);
  // The elements of the braced list must share one type, a pair of a C string and a std::string;
  // this is why the last literal is wrapped in std::string.
  for (const auto& [name, bytes] :
       {std::pair{"empty", empty}, std::pair{"second_fixture_voter", second},
        std::pair{"all_ff", Repeat("ff", 20)},
        std::pair{"counting", std::string("000102030405060708090a0b0c0d0e0f10111213")}}) {
    cases.push_back(ops::kNodeIDString.Case(name, Row{{"node_id", bytes}}));
  }
  const auto parse = [&](std::string name, std::string text) {
    cases.push_back(ops::kNodeIDFromString.Case(name, Row{{"text", std::move(text)}}));
  };
  parse("empty", "NodeID-111111111111111111116DBWJs");
  parse("second_fixture_voter", "NodeID-111111126DzLvVpBBbrzgVAVXctcHw");
  parse("missing_prefix", "111111126DzLvVpBBbrzgVAVXctcHw");
  parse("lower_case_prefix", "nodeid-111111126DzLvVpBBbrzgVAVXctcHw");
  parse("prefix_only", "NodeID-");
  parse("outside_alphabet", "NodeID-111111126DzLvVpBBbrzgVAVXctcH0");
  // Only the last character differs, "x" for "w", the next digit of the alphabet. Each character
  // is still valid, so the text decodes and it is left to the checksum to refuse it.
  parse("changed_character", "NodeID-111111126DzLvVpBBbrzgVAVXctcHx");
  // Three "1" characters decode to three zero bytes, one fewer than the checksum's four.
  parse("too_short_for_checksum", "NodeID-111");
  // This payload and the next carry a matching checksum, so their length is the one thing left to
  // refuse.
  parse("payload_19_bytes", std::string(ids::kNodeIDPrefix).append(Cb58(Repeat("00", 19))));
  parse("payload_21_bytes", std::string(ids::kNodeIDPrefix).append(Cb58(Repeat("00", 21))));
  // The JSON form: quoted text, "null" leaving the target as it was, and the refusals before and
  // after the quotes are looked at.
  const auto json = [&](std::string name, std::string text, std::string target = Repeat("00", 20)) {
    cases.push_back(ops::kNodeIDUnmarshalJSON.Case(
        name, Row{{"json", std::move(text)}, {"target", std::move(target)}}));
  };
  json("quoted", "\"NodeID-111111126DzLvVpBBbrzgVAVXctcHw\"");
  // The target is ab bytes, not the default zeros, so that a parser which cleared it would be
  // noticed.
  json("null_keeps_target", "null", Repeat("ab", 20));
  json("nine_bytes", "\"NodeID-\"", Repeat("ab", 20));
  json("unquoted", "NodeID-111111126DzLvVpBBbrzgVAVXctcHw", Repeat("ab", 20));
  // Ten bytes is one more than the length limit refuses, so this text gets past that check and
  // meets the one for quotes.
  json("ten_bytes_unquoted", "NodeID-111", Repeat("ab", 20));
  json("quoted_changed_character", "\"NodeID-111111126DzLvVpBBbrzgVAVXctcHx\"", Repeat("ab", 20));
  json("quoted_missing_prefix", "\"111111126DzLvVpBBbrzgVAVXctcHw\"");

  const auto short_id = [&](std::string name, std::string text) {
    cases.push_back(ops::kShortIDFromString.Case(name, Row{{"text", std::move(text)}}));
  };
  short_id("second_fixture_voter", "111111126DzLvVpBBbrzgVAVXctcHw");
  // A short ID's text has no prefix, so "NodeID-" is read as Base58, and its "I" and "-" are not
  // in the alphabet.
  short_id("with_prefix_refused", "NodeID-111111126DzLvVpBBbrzgVAVXctcHw");
  short_id("payload_19_bytes", Cb58(Repeat("00", 19)));
  const auto prefixed = [&](std::string name, std::string text, std::string prefix) {
    cases.push_back(ops::kShortIDFromPrefixedString.Case(
        name, Row{{"text", std::move(text)}, {"prefix", std::move(prefix)}}));
  };
  prefixed("custom_prefix", "P-111111126DzLvVpBBbrzgVAVXctcHw", "P-");
  prefixed("empty_prefix", "111111126DzLvVpBBbrzgVAVXctcHw", "");
  prefixed("missing_prefix", "111111126DzLvVpBBbrzgVAVXctcHw", "P-");
  for (const auto& [name, bytes] :
       {std::pair{"20_bytes", Counting(20)}, std::pair{"19_bytes", Counting(19)},
        std::pair{"32_bytes", Counting(32)}, std::pair{"empty", std::string()}}) {
    cases.push_back(ops::kToShortID.Case(name, Row{{"bytes", bytes}}));
  }
  return cases;
}

// ---- cb58.json ---------------------------------------------------------------------------------

std::vector<Case> Cb58Cases() {
  std::vector<Case> cases;
  const auto encode = [&](std::string name, std::string hex) {
    cases.push_back(ops::kCb58Encode.Case(name, Row{{"bytes", std::move(hex)}}));
  };
  const auto decode = [&](std::string name, std::string text) {
    cases.push_back(ops::kCb58Decode.Case(name, Row{{"text", std::move(text)}}));
  };
  encode("empty", "");
  encode("abc", HexOf("abc"));
  encode("one_zero_byte", "00");
  encode("leading_zero_bytes", "000000ff");
  encode("all_ones_32", Repeat("ff", 32));
  encode("node_id_bytes", Cat("0000000000000002", Repeat("00", 12)));

  decode("abc", "4h3cAa8JbE");
  // With an empty payload, four checksum bytes are all there is to decode; this is the shortest
  // input that can succeed.
  decode("empty_payload", Cb58(""));  // the checksum alone
  decode("leading_zero_bytes", Cb58("000000ff"));
  decode("empty_text", "");
  // The escapes are the two UTF-8 bytes of one letter, both with the high bit set, which has its
  // own sentinel apart from other invalid digits.
  decode("non_ascii", "4h3c\xc3\xa9");
  decode("outside_alphabet_zero", "4h3c0a8JbE");
  decode("outside_alphabet_letter_l", "4h3cla8JbE");
  decode("three_zero_bytes", "111");
  // Four zero bytes are just enough for a checksum over an empty payload, so this case reaches the
  // comparison, while "111" stops at the length.
  decode("four_zero_bytes", "1111");
  decode("changed_character", "4h3cAa8JbF");
  return cases;
}

// ---- hex.json ----------------------------------------------------------------------------------

std::vector<Case> HexCases() {
  std::vector<Case> cases;
  // These texts are C strings, unlike the pairs in NodeIDCases, so each is made a std::string when
  // its row is built.
  for (const auto& [name, text] : {std::pair{"empty", ""}, std::pair{"lower_case", "00ff10ab"},
                                   std::pair{"upper_case", "00FF10AB"},
                                   std::pair{"odd_length", "abc"}, std::pair{"not_a_digit", "0g"},
                                   std::pair{"prefix_0x", "0x00"}, std::pair{"space", "00 ff"}}) {
    cases.push_back(ops::kHexDecode.Case(name, Row{{"text", std::string(text)}}));
  }
  return cases;
}

}  // namespace pellar::cases::ops
