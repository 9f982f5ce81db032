#include "pellar/cases/catalogue.h"

#include <cstdint>
#include <string>
#include <utility>

#include "pellar/cases/ops.h"
#include "qor/crypto/cb58/cb58.h"
#include "qor/errors/fatal.h"
#include "qor/hex/hex.h"
#include "qor/ids/id.h"

namespace pellar::cases {

namespace {

namespace ids = qor::ids;
using qor::hex::Encode;

std::string HexOf(std::string_view text) {
  return Encode(qor::ByteView(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// `piece` written `n` times.
std::string Repeat(std::string_view piece, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += piece;
  return out;
}

// The cb58 text of the bytes whose hex is `hex`: how the cases reach texts that decode to a
// chosen payload.
std::string Cb58(std::string_view hex) {
  auto text = qor::cb58::Encode(*qor::hex::Decode(hex));
  if (!text) qor::errors::Fatal(std::string(text.error().Text()));
  return *text;
}

// ---- cb58.json -------------------------------------------------------------------------------

std::vector<Case> Cb58Cases() {
  std::vector<Case> cases;
  const auto encode = [&](std::string name, std::string hex) {
    cases.push_back({"encode/" + std::move(name), "cb58_encode", Row{{"bytes", std::move(hex)}}});
  };
  const auto decode = [&](std::string name, std::string text) {
    cases.push_back({"decode/" + std::move(name), "cb58_decode", Row{{"text", std::move(text)}}});
  };
  encode("empty", "");
  encode("abc", HexOf("abc"));
  encode("one_zero_byte", "00");
  encode("leading_zero_bytes", "000000ff");
  encode("all_ones_32", Repeat("ff", 32));
  encode("node_id_bytes", "0000000000000002" + Repeat("00", 12));

  decode("abc", "4h3cAa8JbE");
  decode("empty_payload", Cb58(""));  // the checksum alone
  decode("leading_zero_bytes", Cb58("000000ff"));
  decode("empty_text", "");
  decode("non_ascii", "4h3c\xc3\xa9");
  decode("outside_alphabet_zero", "4h3c0a8JbE");
  decode("outside_alphabet_letter_l", "4h3cla8JbE");
  decode("three_zero_bytes", "111");
  decode("four_zero_bytes", "1111");
  decode("changed_character", "4h3cAa8JbF");
  return cases;
}

// ---- node_id.json ----------------------------------------------------------------------------

std::vector<Case> NodeIDCases() {
  std::vector<Case> cases;
  const std::string second = "0000000000000002" + Repeat("00", 12);
  const std::string empty = Repeat("00", 20);
  for (const auto& [name, bytes] :
       {std::pair{"empty", empty}, std::pair{"second_fixture_voter", second},
        std::pair{"all_ff", Repeat("ff", 20)},
        std::pair{"counting", std::string("000102030405060708090a0b0c0d0e0f10111213")}}) {
    cases.push_back({std::string("string/") + name, "node_id_string", Row{{"node_id", bytes}}});
  }
  const auto parse = [&](std::string name, std::string text) {
    cases.push_back(
        {"from_string/" + std::move(name), "node_id_from_string", Row{{"text", std::move(text)}}});
  };
  parse("empty", "NodeID-111111111111111111116DBWJs");
  parse("second_fixture_voter", "NodeID-111111126DzLvVpBBbrzgVAVXctcHw");
  parse("missing_prefix", "111111126DzLvVpBBbrzgVAVXctcHw");
  parse("lower_case_prefix", "nodeid-111111126DzLvVpBBbrzgVAVXctcHw");
  parse("prefix_only", "NodeID-");
  parse("outside_alphabet", "NodeID-111111126DzLvVpBBbrzgVAVXctcH0");
  parse("changed_character", "NodeID-111111126DzLvVpBBbrzgVAVXctcHx");
  parse("too_short_for_checksum", "NodeID-111");
  parse("payload_19_bytes", std::string(ids::NodeIDPrefix).append(Cb58(Repeat("00", 19))));
  parse("payload_21_bytes", std::string(ids::NodeIDPrefix).append(Cb58(Repeat("00", 21))));
  return cases;
}

const CaseFile kCatalogue[] = {
    {"cb58.json", Cb58Cases},
    {"node_id.json", NodeIDCases},
};

}  // namespace

std::span<const CaseFile> catalogue() { return kCatalogue; }

std::vector<Row> rowsOf(const CaseFile& file) {
  std::vector<Row> rows;
  for (Case& c : file.cases()) {
    auto outputs = Run(c.op, c.inputs);
    if (!outputs) {
      qor::errors::Fatal("pellar: case " + c.name + " of " + std::string(file.file) + ": " +
                         std::string(outputs.error().Text()));
    }
    Row row = std::move(c.inputs);
    row.merge(*outputs);
    row["name"] = std::move(c.name);
    row["op"] = std::string(c.op);
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace pellar::cases
