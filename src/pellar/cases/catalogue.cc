#include "pellar/cases/catalogue.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <string>
#include <tuple>
#include <utility>

#include "pellar/cases/ops.h"
#include "pellar/cases/records.h"
#include "pellar/core/cert/corpora.h"
#include "pellar/core/cert/fixtures.h"
#include "pellar/fatal.h"
#include "pellar/layouts.h"
#include "qor/consensus/config/profiles.h"
#include "qor/consensus/engine/chain/cert_codec.h"
#include "qor/crypto/bls/bls.h"
#include "qor/crypto/cb58/cb58.h"
#include "qor/hex/hex.h"
#include "qor/ids/id.h"

namespace pellar::cases {

namespace {

namespace bls = qor::bls;
namespace chain = qor::chain;
namespace config = qor::config;
namespace ids = qor::ids;
using qor::hex::Encode;

std::string HexOf(std::string_view text) {
  return Encode(qor::ByteView(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// The texts joined.
template <class... Parts>
std::string Cat(const Parts&... parts) {
  std::string out;
  (out.append(std::string_view(parts)), ...);
  return out;
}

// A G2 point on the curve outside the order-r subgroup, compressed: x = u (x1 = 1, x0 = 0), for
// which x^3 + 4(1 + u) is a square in the quadratic extension.
constexpr std::string_view kG2NotInSubgroup =
    "8000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
    "01"
    "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
    "00";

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
  if (!text) Fatal(std::string(text.error().Text()));
  return *text;
}

// The bytes 0, 1, 2, ... as hex, `n` of them.
std::string Counting(std::size_t n) {
  qor::Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i);
  return Encode(b);
}

// ---- cb58.json -------------------------------------------------------------------------------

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
  const std::string second = Cat("0000000000000002", Repeat("00", 12));
  const std::string empty = Repeat("00", 20);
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
  parse("changed_character", "NodeID-111111126DzLvVpBBbrzgVAVXctcHx");
  parse("too_short_for_checksum", "NodeID-111");
  parse("payload_19_bytes", std::string(ids::NodeIDPrefix).append(Cb58(Repeat("00", 19))));
  parse("payload_21_bytes", std::string(ids::NodeIDPrefix).append(Cb58(Repeat("00", 21))));
  // The JSON form: quoted text, "null" leaving the target as it was, and the refusals before and
  // after the quotes are looked at.
  const auto json = [&](std::string name, std::string text, std::string target = Repeat("00", 20)) {
    cases.push_back(ops::kNodeIDUnmarshalJSON.Case(
        name, Row{{"json", std::move(text)}, {"target", std::move(target)}}));
  };
  json("quoted", "\"NodeID-111111126DzLvVpBBbrzgVAVXctcHw\"");
  json("null_keeps_target", "null", Repeat("ab", 20));
  json("nine_bytes", "\"NodeID-\"", Repeat("ab", 20));
  json("unquoted", "NodeID-111111126DzLvVpBBbrzgVAVXctcHw", Repeat("ab", 20));
  json("ten_bytes_unquoted", "NodeID-111", Repeat("ab", 20));
  json("quoted_changed_character", "\"NodeID-111111126DzLvVpBBbrzgVAVXctcHx\"", Repeat("ab", 20));
  json("quoted_missing_prefix", "\"111111126DzLvVpBBbrzgVAVXctcHw\"");

  const auto short_id = [&](std::string name, std::string text) {
    cases.push_back(ops::kShortIDFromString.Case(name, Row{{"text", std::move(text)}}));
  };
  short_id("second_fixture_voter", "111111126DzLvVpBBbrzgVAVXctcHw");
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

// ---- thresholds.json ---------------------------------------------------------------------------

std::vector<Case> ThresholdCases() {
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  std::vector<Case> cases;
  for (const Operation* op :
       {&ops::kEqualStakeSupermajorityThreshold, &ops::kVeskQuorum, &ops::kVeskSignerFloor}) {
    for (const auto& [name, n] : {std::pair{"min", kMin}, std::pair{"minus_one", std::int64_t{-1}},
                                  std::pair{"five", std::int64_t{5}},
                                  std::pair{"seven", std::int64_t{7}}, std::pair{"max", kMax}}) {
      cases.push_back(op->Case(name, Row{{"n", n}}));
    }
  }
  // Exact in doubles up to 2^53; beyond that the result is not fixed.
  for (const auto& [name, n] :
       {std::pair{"minus_one", std::int64_t{-1}}, std::pair{"minus_hundred", std::int64_t{-100}},
        std::pair{"five", std::int64_t{5}}, std::pair{"ten_thousand", std::int64_t{10000}},
        std::pair{"two_to_the_40", std::int64_t{1} << 40}}) {
    cases.push_back(ops::kAlphaForK.Case(name, Row{{"n", n}}));
  }
  for (const auto& [name, total] :
       {std::pair{"two_to_the_63", std::uint64_t{1} << 63},
        std::pair{"two_to_the_63_plus_one", (std::uint64_t{1} << 63) + 1},
        std::pair{"multiple_of_three", std::uint64_t{3000000000000000000u}},
        std::pair{"two_to_the_32", std::uint64_t{1} << 32}}) {
    cases.push_back(ops::kTwoThirdsStakeFloor.Case(name, Row{{"total", total}}));
    cases.push_back(ops::kHalfStakeFloor.Case(name, Row{{"total", total}}));
  }
  return cases;
}

// ---- vote_message_forms.json ----------------------------------------------------------------

std::vector<Case> VoteMessageCases() {
  std::vector<Case> cases;
  const auto add = [&](std::string name, const chain::VotePosition& pos, bool accept) {
    Row in = PositionInputs(pos);
    in["accept"] = accept;
    cases.push_back(ops::kVoteMessage.Case(name, std::move(in)));
  };
  const chain::VotePosition full = certPosition();
  add("reject_full", full, false);
  add("reject_zero", chain::VotePosition{}, false);
  chain::VotePosition only_parent = full;
  only_parent.CanonicalID = ids::Empty;
  add("accept_block_falls_back_parent_does_not", only_parent, true);
  chain::VotePosition only_block = full;
  only_block.ParentCanonicalID = ids::Empty;
  add("accept_parent_falls_back_block_does_not", only_block, true);
  chain::VotePosition one_byte = chain::VotePosition{};
  one_byte.BlockID.bytes.fill(0xbb);
  one_byte.CanonicalID.bytes[31] = 0x01;  // not empty: used as it is, BlockID ignored
  add("accept_canonical_id_with_one_nonzero_byte", one_byte, true);
  chain::VotePosition largest = full;
  largest.Height = std::numeric_limits<std::uint64_t>::max();
  largest.Round = std::numeric_limits<std::uint32_t>::max();
  add("accept_largest_height_and_round", largest, true);
  chain::VotePosition height_one = chain::VotePosition{};
  height_one.Height = 1;
  height_one.Round = 1;
  add("accept_height_one_round_one", height_one, true);
  return cases;
}

// ---- bls_keys.json ----------------------------------------------------------------------------

// The order of the BLS12-381 subgroups.
constexpr std::string_view kR = "73eda753299d7d483339d80809a1d80553bda402fffe5bfeffffffff00000001";
constexpr std::string_view kRMinusOne =
    "73eda753299d7d483339d80809a1d80553bda402fffe5bfeffffffff00000000";
constexpr std::string_view kRPlusOne =
    "73eda753299d7d483339d80809a1d80553bda402fffe5bfeffffffff00000002";

std::string Scalar(std::uint64_t v) {
  qor::Bytes b(32);
  qor::PutBigEndian(b.data() + 24, v);
  return Encode(b);
}

std::string FixtureSk(std::int64_t i) { return Encode(bls::SecretKeyToBytes(certKey(i))); }

// Voter i's public key and signatures, made once in a corpus run (FixtureRun).
std::string FixturePk(std::int64_t i) {
  return Encode(bls::PublicKeyToCompressedBytes(certPublicKey(i)));
}
std::string FixtureSig(std::int64_t i, std::string_view msgHex) {
  return Encode(voteSignature(i, *qor::hex::Decode(msgHex)));
}

std::string VoteMessageHex() { return Encode(chain::CanonicalVoteMessage(certPosition())); }

std::string Sig(std::string_view skHex, std::string_view msgHex) {
  const Row out =
      *ops::kSign.Run(Row{{"sk", std::string(skHex)}, {"message", std::string(msgHex)}});
  return std::get<std::string>(out.at("sig"));
}

std::string Pk(std::string_view skHex) {
  const Row out = *ops::kPublicKey.Run(Row{{"sk", std::string(skHex)}});
  return std::get<std::string>(out.at("pk"));
}

std::vector<Case> BlsKeyCases() {
  std::vector<Case> cases;
  for (const auto& [name, seed] :
       {std::pair{"empty", std::string()}, std::pair{"31_bytes", Counting(31)},
        std::pair{"32_zero_bytes", Repeat("00", 32)}, std::pair{"32_bytes", Counting(32)},
        std::pair{"33_bytes", Counting(33)}, std::pair{"64_bytes", Counting(64)}}) {
    cases.push_back(ops::kSecretKeyFromSeed.Case(name, Row{{"seed", seed}}));
  }
  for (const auto& [name, bytes] :
       {std::pair{"zero", Repeat("00", 32)}, std::pair{"one", Scalar(1)},
        std::pair{"r_minus_one", std::string(kRMinusOne)}, std::pair{"r", std::string(kR)},
        std::pair{"r_plus_one", std::string(kRPlusOne)},
        std::pair{"two_to_the_256_minus_one", Repeat("ff", 32)},
        std::pair{"31_bytes", Repeat("01", 31)}, std::pair{"33_bytes", Cat("00", Scalar(1))},
        std::pair{"empty", std::string()}}) {
    cases.push_back(ops::kSecretKeyFromBytes.Case(name, Row{{"bytes", bytes}}));
  }
  for (const auto& [name, sk] :
       {std::pair{"one", Scalar(1)}, std::pair{"two", Scalar(2)},
        std::pair{"r_minus_one", std::string(kRMinusOne)},
        std::pair{"fixture_voter_0", FixtureSk(0)}, std::pair{"zero", Repeat("00", 32)}}) {
    cases.push_back(ops::kPublicKey.Case(name, Row{{"sk", sk}}));
  }
  const std::string msg = VoteMessageHex();
  for (const auto& [name, sk, m] : {std::tuple{"one_empty_message", Scalar(1), std::string()},
                                    std::tuple{"fixture_voter_0_vote", FixtureSk(0), msg},
                                    std::tuple{"fixture_voter_1_abc", FixtureSk(1), HexOf("abc")},
                                    std::tuple{"r_refused", std::string(kR), msg}}) {
    cases.push_back(ops::kSign.Case(name, Row{{"sk", sk}, {"message", m}}));
  }
  const std::string pk0 = FixturePk(0), pk1 = FixturePk(1), sig0 = FixtureSig(0, msg);
  const std::string infinity_sig = Cat("c0", Repeat("00", 95));
  const auto verify = [&](std::string name, const std::string& pk, const std::string& sig,
                          const std::string& m) {
    // Named "bls_verify/..." rather than after the operation, as they were first published.
    Case c = ops::kVerify.Case(name, Row{{"pk", pk}, {"sig", sig}, {"message", m}});
    c.name = Cat("bls_verify/", name);
    cases.push_back(std::move(c));
  };
  verify("valid", pk0, sig0, msg);
  verify("valid_empty_message", pk0, FixtureSig(0, ""), "");
  verify("another_message", pk0, sig0, HexOf("abc"));
  verify("another_signer", pk1, sig0, msg);
  verify("infinity_signature", pk0, infinity_sig, msg);
  verify("infinity_key", Cat("c0", Repeat("00", 47)), infinity_sig, msg);
  verify("signature_not_in_subgroup", pk0, std::string(kG2NotInSubgroup), msg);
  verify("signature_undecodable", pk0, Repeat("00", 96), msg);
  verify("key_undecodable", Repeat("00", 48), sig0, msg);
  verify("empty_key_and_signature", "", "", msg);
  return cases;
}

// ---- bls_decode.json --------------------------------------------------------------------------

// The compressed G1 generator (secret key 1) and the G2 point of the signature of the empty
// message by secret key 1, to which flag and length mutations are applied.
constexpr std::string_view kG1Generator =
    "97f1d3a73197d7942695638c4fa9ac0fc3688c4f9774b905a14e3a3f171bac586c55e83ff97a1aeffb3af00adb22c6"
    "bb";

// The base-field modulus p, 48 bytes.
constexpr std::string_view kP =
    "1a0111ea397fe69a4b1ba7b6434bacd764774b84f38512bf6730d2a0f6b0f6241eabfffeb153ffffb9feffffffffaa"
    "ab";

// Byte 0 of `hex` with its three flag bits replaced by `flags` (0 to 7: compressed, infinity,
// sign from the high bit down).
std::string WithFlags(std::string hex, unsigned flags) {
  qor::Bytes b = *qor::hex::Decode(hex);
  b[0] = static_cast<std::uint8_t>((b[0] & 0x1f) | (flags << 5));
  return Encode(b);
}

std::string FlagName(unsigned flags) {
  std::string name;
  name += (flags & 4) ? "c" : "_";
  name += (flags & 2) ? "i" : "_";
  name += (flags & 1) ? "s" : "_";
  return name;
}

std::vector<Case> BlsDecodeCases() {
  std::vector<Case> cases;
  const auto pk = [&](std::string name, std::string hex) {
    cases.push_back(ops::kPublicKeyFromBytes.Case(name, Row{{"bytes", std::move(hex)}}));
  };
  const auto sig = [&](std::string name, std::string hex) {
    cases.push_back(ops::kSignatureFromBytes.Case(name, Row{{"bytes", std::move(hex)}}));
  };
  const std::string g1(kG1Generator);
  pk("generator", g1);
  pk("fixture_voter_0", FixturePk(0));
  for (unsigned flags = 0; flags < 8; ++flags) {
    if (flags != 4) pk(Cat("generator_flags_", FlagName(flags)), WithFlags(g1, flags));
  }
  pk("infinity", Cat("c0", Repeat("00", 47)));
  pk("infinity_with_low_bit", Cat("c0", Repeat("00", 46), "01"));
  pk("infinity_with_x_bit_in_byte_0", Cat("c1", Repeat("00", 47)));
  pk("x_equal_to_p", WithFlags(std::string(kP), 4));
  pk("x_all_ones", Cat("9f", Repeat("ff", 47)));
  pk("x_one_not_on_curve", Cat("80", Repeat("00", 46), "01"));
  pk("x_zero_not_in_subgroup", Cat("80", Repeat("00", 47)));
  pk("x_four_not_in_subgroup", Cat("80", Repeat("00", 46), "04"));
  pk("47_bytes", g1.substr(0, 94));
  pk("49_bytes", g1 + "00");
  pk("empty", "");

  const std::string g2 = Sig(Scalar(1), "");
  sig("valid", g2);
  sig("fixture_voter_0_vote", FixtureSig(0, VoteMessageHex()));
  for (unsigned flags = 0; flags < 8; ++flags) {
    if (flags != 4 && flags != 5) sig(Cat("flags_", FlagName(flags)), WithFlags(g2, flags));
  }
  sig("sign_flag_flipped", WithFlags(g2, (*qor::hex::Decode(g2))[0] & 0x20 ? 4 : 5));
  sig("infinity", Cat("c0", Repeat("00", 95)));
  sig("infinity_with_low_bit", Cat("c0", Repeat("00", 94), "01"));
  sig("x1_equal_to_p", WithFlags(std::string(kP), 4) + Repeat("00", 48));
  sig("x0_equal_to_p", Cat("80", Repeat("00", 47), kP));
  sig("x_zero_not_on_curve", Cat("80", Repeat("00", 95)));
  sig("x_one_not_on_curve", Cat("80", Repeat("00", 94), "01"));
  sig("x_u_not_in_subgroup", std::string(kG2NotInSubgroup));
  sig("95_bytes", g2.substr(0, 190));
  sig("97_bytes", g2 + "00");
  sig("empty", "");
  return cases;
}

// ---- batch_verify.json ------------------------------------------------------------------------

// 32-byte big-endian scalars modulo r.
qor::Bytes ScalarBytes(std::string_view hex) { return *qor::hex::Decode(hex); }

// a < b, for byte strings of one length read as big-endian numbers.
bool Below(const qor::Bytes& a, const qor::Bytes& b) {
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return a[i] < b[i];
  }
  return false;
}

// a + b mod r, for a and b below r.
std::string AddModR(std::string_view aHex, std::string_view bHex) {
  const qor::Bytes a = ScalarBytes(aHex), b = ScalarBytes(bHex), r = ScalarBytes(kR);
  qor::Bytes sum(32);
  unsigned carry = 0;
  for (std::size_t i = 32; i-- > 0;) {
    const unsigned v = a[i] + b[i] + carry;
    sum[i] = static_cast<std::uint8_t>(v);
    carry = v >> 8;
  }
  if (carry != 0 || !Below(sum, r)) {
    unsigned borrow = 0;
    for (std::size_t i = 32; i-- > 0;) {
      const int v = sum[i] - r[i] - static_cast<int>(borrow);
      sum[i] = static_cast<std::uint8_t>(v);
      borrow = v < 0 ? 1 : 0;
    }
  }
  return Encode(sum);
}

// r - a, the negation of a non-zero a below r.
std::string NegModR(std::string_view aHex) {
  const qor::Bytes a = ScalarBytes(aHex), r = ScalarBytes(kR);
  qor::Bytes out(32);
  unsigned borrow = 0;
  for (std::size_t i = 32; i-- > 0;) {
    const int v = r[i] - a[i] - static_cast<int>(borrow);
    out[i] = static_cast<std::uint8_t>(v);
    borrow = v < 0 ? 1 : 0;
  }
  return Encode(out);
}

std::vector<Case> BatchCases() {
  const std::string msg = VoteMessageHex();
  struct Entry {
    std::string pk, sig;
  };
  const auto valid = [&](std::int64_t i) { return Entry{FixturePk(i), FixtureSig(i, msg)}; };
  std::vector<Case> cases;
  const auto add = [&](std::string name, const std::vector<Entry>& entries, const std::string& m) {
    std::string pks, sigs;
    for (const Entry& e : entries) {
      pks += e.pk;
      sigs += e.sig;
    }
    cases.push_back(
        ops::kBatchVerify.Case(name, Row{{"message", m}, {"pks", pks}, {"sigs", sigs}}));
  };
  std::vector<Entry> four;
  for (std::int64_t i = 0; i < 4; ++i) four.push_back(valid(i));
  // A signature by voter 0 over another message: a valid point, the wrong one.
  const Entry wrong{four[0].pk, FixtureSig(0, HexOf("another message"))};

  add("empty", {}, msg);
  add("one_valid", {four[0]}, msg);
  add("all_valid", four, msg);
  add("all_valid_empty_message", {{four[0].pk, FixtureSig(0, "")}, {four[1].pk, FixtureSig(1, "")}},
      "");
  add("invalid_first", {wrong, four[1], four[2], four[3]}, msg);
  add("invalid_middle", {four[0], four[1], {four[2].pk, four[1].sig}, four[3]}, msg);
  add("invalid_last", {four[0], four[1], four[2], {four[3].pk, wrong.sig}}, msg);
  add("two_invalid_first_counts",
      {four[0], {four[1].pk, four[2].sig}, four[2], {four[3].pk, four[0].sig}}, msg);

  // Voters 0 and 1 sign with their keys plus and minus one: each signature is wrong, their sum
  // is the sum of the two right ones, so checking the sum alone would pass.
  const std::string one = Scalar(1);
  add("cancellation_pair",
      {{four[0].pk, Sig(AddModR(FixtureSk(0), one), msg)},
       {four[1].pk, Sig(AddModR(FixtureSk(1), NegModR(one)), msg)},
       four[2],
       four[3]},
      msg);

  // A rogue key: x*g1 minus voter 0's public key, with signatures y*H(m) and (x - y)*H(m) that
  // need no knowledge of voter 0's key. Aggregated, the keys give x*g1 and the signatures
  // x*H(m), which a plain aggregate check accepts; neither entry is valid.
  const std::string x = Scalar(0x1234567), y = Scalar(0x89);
  const std::string rogue_sk = AddModR(x, NegModR(FixtureSk(0)));
  add("rogue_key_pair",
      {{four[0].pk, Sig(y, msg)}, {Pk(rogue_sk), Sig(AddModR(x, NegModR(y)), msg)}}, msg);

  add("duplicated_entry", {four[0], four[1], four[1], four[2]}, msg);
  add("duplicated_invalid_entry", {four[0], wrong, wrong}, msg);
  add("infinity_key", {four[0], {Cat("c0", Repeat("00", 47)), four[1].sig}, four[2]}, msg);
  add("infinity_signature", {four[0], four[1], {four[2].pk, Cat("c0", Repeat("00", 95))}}, msg);
  add("undecodable_signature", {four[0], {four[1].pk, Repeat("00", 96)}}, msg);
  add("signature_not_in_subgroup", {four[0], {four[1].pk, std::string(kG2NotInSubgroup)}}, msg);

  std::vector<Entry> sixteen;
  for (std::int64_t i = 0; i < 16; ++i) sixteen.push_back(valid(i));
  add("sixteen_valid", sixteen, msg);
  sixteen[9].sig = sixteen[10].sig;
  add("sixteen_invalid_at_9", sixteen, msg);
  return cases;
}

// ---- cert_decode.json -------------------------------------------------------------------------

// A certificate's encoding with `n` fixture votes, as hex.
std::string WireOf(const chain::QuorumCert& c) { return Encode(marshal(c)); }

std::string U32(std::uint32_t v) {
  qor::Bytes b(4);
  qor::PutBigEndian(b.data(), v);
  return Encode(b);
}

std::vector<Case> CertDecodeCases() {
  std::vector<Case> cases;
  for (const Row& row : certWire()) {
    const std::string& name = std::get<std::string>(row.at("name"));
    cases.push_back(ops::kUnmarshalBinary.Case(
        name.substr(name.find('/') + 1), Row{{"wire", std::get<std::string>(row.at("wire"))}}));
  }
  const auto refuse = [&](std::string name, std::string wire) {
    cases.push_back(
        ops::kUnmarshalBinary.Case(Cat("refuse_", name), Row{{"wire", std::move(wire)}}));
  };
  // An input that stops where a header field begins, or one byte short of the whole header, is
  // refused.
  const std::string one = WireOf(signedCert(1, 1, chain::Vesk));
  std::size_t field_start = 0;
  for (const layouts::Slot& field : layouts::kCertHeader) {
    refuse(Cat("header_ends_at_", std::to_string(field_start)), one.substr(0, 2 * field_start));
    field_start += field.size;
  }
  refuse(Cat("header_ends_at_", std::to_string(chain::qcHeaderSize - 1)),
         one.substr(0, 2 * (chain::qcHeaderSize - 1)));
  // In hex digits: the header up to the vote count; the one vote record (node ID, accept byte,
  // length, 96 bytes of signature); the record's accept byte and length.
  const std::string header = one.substr(0, 2 * layouts::kHeaderVoteCount);
  const std::string vote = one.substr(2 * chain::qcHeaderSize);
  constexpr std::size_t accept = 2 * layouts::kRecordAccept, length = 2 * layouts::kRecordLength;
  refuse("count_one_no_votes", header + U32(1));
  for (const std::size_t end :
       {layouts::kRecordAccept, layouts::kRecordLength, chain::qcVoteFixed - 1}) {
    refuse(Cat("vote_ends_at_", std::to_string(end)), header + U32(1) + vote.substr(0, 2 * end));
  }
  refuse("second_vote_missing", header + U32(2) + vote);
  refuse("count_cannot_fit", header + U32(0xffffffff) + vote);
  refuse("signature_one_byte_short", header + U32(1) + vote.substr(0, vote.size() - 2));
  refuse("signature_length_huge",
         header + U32(1) + vote.substr(0, length) + "ffffffff" + vote.substr(length + 8));
  refuse("accept_byte_2", header + U32(1) + vote.substr(0, accept) + "02" + vote.substr(length));
  refuse("accept_byte_ff", header + U32(1) + vote.substr(0, accept) + "ff" + vote.substr(length));
  refuse("trailing_byte", one + "00");
  refuse("trailing_bytes_after_empty_header", header + U32(0) + "0102");
  // Decoded as they are, valid or not: Verify judges them.
  cases.push_back(ops::kUnmarshalBinary.Case("empty_header", Row{{"wire", header + U32(0)}}));
  cases.push_back(ops::kUnmarshalBinary.Case(
      "reject_vote_empty_signature",
      Row{{"wire", header + U32(1) + vote.substr(0, accept) + "00" + "00000000"}}));

  const auto marshal_case = [&](std::string name, const chain::QuorumCert& c) {
    Row in = PositionInputs(c.Position);
    records::Write(c, records::kCertHeader, in);
    in["vote_count"] = std::uint64_t{c.Votes.size()};
    const std::string wire = WireOf(c);
    in["votes"] = wire.substr(2 * chain::qcHeaderSize);
    cases.push_back(ops::kMarshalBinary.Case(name, std::move(in)));
  };
  chain::QuorumCert odd = signedCert(2, 2, chain::Dalm);
  odd.Version = 0xffff;
  odd.Type = static_cast<chain::QCType>(0xff);
  odd.Threshold = 0xffffffff;
  odd.Position.Height = std::numeric_limits<std::uint64_t>::max();
  odd.Votes[1].Accept = false;
  odd.Votes[1].Signature = {0x01};
  marshal_case("out_of_range_fields", odd);
  marshal_case("no_votes", chain::QuorumCert{});
  chain::QuorumCert canonical = signedCert(1, 1, chain::Orrin);
  canonical.Position.CanonicalID = ids::Empty;  // written as zeros, no substitution
  marshal_case("empty_canonical_id_written_as_zeros", canonical);
  return cases;
}

// ---- cert_policy.json -------------------------------------------------------------------------

std::vector<Case> CertPolicyCases() {
  std::string nodes, pubkeys;
  for (std::int64_t i = 0; i < 4; ++i) {
    nodes += Encode(node(i).bytes);
    pubkeys += Encode(bls::PublicKeyToCompressedBytes(certPublicKey(i)));
  }
  std::vector<Case> cases;
  const auto verify = [&](std::string name, const chain::QuorumCert& c) {
    cases.push_back(ops::kCertVerify.Case(
        name, Row{{"nodes", nodes}, {"pubkeys", pubkeys}, {"wire", WireOf(c)}}));
  };
  const auto policy = [&](std::string name, const chain::QuorumCert& c, std::uint32_t required,
                          chain::Finality tier) {
    cases.push_back(
        ops::kCertVerifyForPolicy.Case(name, Row{{"nodes", nodes},
                                                 {"pubkeys", pubkeys},
                                                 {"wire", WireOf(c)},
                                                 {"required_threshold", std::uint64_t{required}},
                                                 {"accepted_tier", std::uint64_t{tier}}}));
  };
  const chain::QuorumCert base = signedCert(4, 3, chain::Orrin);
  const auto mutated = [&](auto f) {
    chain::QuorumCert c = base;
    f(c);
    return c;
  };
  verify("ok", base);
  verify("version", mutated([](auto& c) { c.Version = 2; }));
  verify("type", mutated([](auto& c) { c.Type = static_cast<chain::QCType>(0); }));
  verify("tier_rusk", mutated([](auto& c) { c.Tier = chain::Rusk; }));
  verify("tier_unnamed", mutated([](auto& c) { c.Tier = static_cast<chain::Finality>(200); }));
  verify("threshold_zero", mutated([](auto& c) { c.Threshold = 0; }));
  verify("no_votes", mutated([](auto& c) { c.Votes.clear(); }));
  verify("duplicate_voter", mutated([](auto& c) { c.Votes[1] = c.Votes[0]; }));
  verify("unsorted", mutated([](auto& c) { std::swap(c.Votes[2], c.Votes[3]); }));
  verify("not_accept", mutated([](auto& c) { c.Votes[3].Accept = false; }));
  verify("unknown_voter", mutated([](auto& c) { c.Votes[3].NodeID.bytes[19] = 0x01; }));
  verify("below_threshold", mutated([](auto& c) { c.Threshold = 5; }));
  verify("bad_signature_before_unsorted_vote", mutated([](auto& c) {
           c.Votes[0].Signature[5] ^= 0x01;
           std::swap(c.Votes[2], c.Votes[3]);
         }));
  verify("wire_truncated", base);
  cases.back().inputs["wire"] = WireOf(base).substr(0, 2 * 279);
  verify("committee_key_refused", base);
  cases.back().inputs["pubkeys"] = Cat("c0", Repeat("00", 47), pubkeys.substr(96));

  const chain::QuorumCert self_declared = signedCert(1, 1, chain::Orrin);
  verify("self_declared_threshold_one", self_declared);
  policy("self_declared_threshold_one_against_quorum_three", self_declared, 3, chain::Orrin);
  policy("at_required", signedCert(4, 1, chain::Orrin), 4, chain::Orrin);
  policy("one_below_required", signedCert(3, 3, chain::Orrin), 4, chain::Orrin);
  policy("required_zero", base, 0, chain::Orrin);
  policy("tier_mismatch", signedCert(4, 3, chain::Vesk), 3, chain::Orrin);
  policy("accepted_tier_dalm", base, 3, chain::Dalm);
  policy("verify_refusal_first", mutated([](auto& c) { c.Threshold = 0; }), 0, chain::Vesk);
  policy("vesk_accepted", signedCert(4, 3, chain::Vesk), 3, chain::Vesk);
  verify("tier_ambrel", mutated([](auto& c) { c.Tier = chain::Ambrel; }));
  return cases;
}

// ---- key_table.json ---------------------------------------------------------------------------

std::vector<Case> KeyTableCases() {
  std::vector<Case> cases;
  const auto table = [&](std::string name,
                         std::vector<std::pair<std::string, std::string>> entries) {
    std::string nodes, pubkeys;
    for (const auto& [n, pk] : entries) {
      nodes += n;
      pubkeys += pk;
    }
    cases.push_back(ops::kKeyTable.Case(name, Row{{"nodes", nodes}, {"pubkeys", pubkeys}}));
  };
  const auto n = [](std::int64_t i) { return Encode(node(i).bytes); };
  const std::string pk0 = FixturePk(0), pk1 = FixturePk(1);
  table("empty", {});
  table("two", {{n(0), pk0}, {n(1), pk1}});
  table("out_of_order_is_fine", {{n(1), pk1}, {n(0), pk0}});
  table("same_key_for_two_nodes", {{n(0), pk0}, {n(1), pk0}});
  table("duplicate_node", {{n(0), pk0}, {n(1), pk1}, {n(0), pk1}});
  table("key_infinity", {{n(0), pk0}, {n(1), Cat("c0", Repeat("00", 47))}});
  table("key_bad_flags", {{n(0), WithFlags(pk0, 0)}});
  table("key_x_equal_to_p", {{n(0), WithFlags(std::string(kP), 4)}});
  table("key_not_on_curve", {{n(0), Cat("80", Repeat("00", 46), "01")}});
  table("key_not_in_subgroup", {{n(0), Cat("80", Repeat("00", 47))}});
  table("bad_key_before_duplicate", {{n(0), pk0}, {n(0), Cat("c0", Repeat("00", 47))}});
  // Entries are checked in order: a repeated node before a later bad key is refused as repeated,
  // a bad key before a later repeated node as a bad key.
  table("duplicate_then_bad_key", {{n(0), pk0}, {n(0), pk1}, {n(1), Cat("c0", Repeat("00", 47))}});
  table("bad_key_then_duplicate", {{n(0), pk0}, {n(1), Cat("c0", Repeat("00", 47))}, {n(0), pk1}});

  const auto from_secrets = [&](std::string name,
                                std::vector<std::pair<std::string, std::string>> entries) {
    std::string nodes, sks;
    for (const auto& [node_hex, sk] : entries) {
      nodes += node_hex;
      sks += sk;
    }
    cases.push_back(ops::kKeyTableFromSecretKeys.Case(name, Row{{"nodes", nodes}, {"sks", sks}}));
  };
  from_secrets("two", {{n(0), FixtureSk(0)}, {n(1), FixtureSk(1)}});
  from_secrets("absent_key_zero", {{n(0), FixtureSk(0)}, {n(1), Repeat("00", 32)}});
  from_secrets("absent_key_r", {{n(0), std::string(kR)}});
  from_secrets("duplicate_node", {{n(0), FixtureSk(0)}, {n(0), FixtureSk(1)}});
  from_secrets("duplicate_then_absent_key",
               {{n(0), FixtureSk(0)}, {n(0), FixtureSk(1)}, {n(1), Repeat("00", 32)}});
  from_secrets("absent_key_then_duplicate",
               {{n(0), FixtureSk(0)}, {n(1), Repeat("00", 32)}, {n(0), FixtureSk(1)}});
  return cases;
}

// ---- profiles.json ----------------------------------------------------------------------------

std::vector<Case> ProfileCases() {
  const config::BuiltinRecords& b = pellar::Builtins();
  std::vector<Case> cases;
  const auto profile = [&](std::string name, const config::ChainSecurityProfile& p) {
    cases.push_back(ops::kProfileValidate.Case(name, ProfileInputs(p)));
    cases.push_back(ops::kProfileHash.Case(name, ProfileInputs(p)));
  };
  const auto bridge = [&](std::string name, const config::BridgeProfile& p) {
    cases.push_back(ops::kBridgeProfileValidate.Case(name, BridgeInputs(p)));
  };
  profile("builtin_strict", b.strictPQProfile);
  profile("builtin_permissive", b.permissiveProfile);
  profile("builtin_fips", b.fipsProfile);
  profile("builtin_fork_classical_compat_unsafe", b.ForkClassicalCompatUnsafeProfile);
  bridge("builtin_strict_pq", b.strictPQBridgeProfile);
  bridge("builtin_classical_compat", b.bridgeClassicalCompat);

  // Lists in another order hash the same; a repeated element does not.
  config::ChainSecurityProfile p = b.strictPQProfile;
  std::reverse(p.AllowedProofBackends.begin(), p.AllowedProofBackends.end());
  std::rotate(p.AllowedProofFormats.begin(), p.AllowedProofFormats.begin() + 2,
              p.AllowedProofFormats.end());
  cases.push_back(ops::kProfileHash.Case("strict_lists_reordered", ProfileInputs(p)));
  p = b.fipsProfile;
  p.AllowedProofBackends = {config::ProofBackendFERXSTARKFRISHA3,
                            config::ProofBackendFERXSTARKFRISHA3};
  cases.push_back(ops::kProfileHash.Case("fips_backend_repeated", ProfileInputs(p)));
  p = b.strictPQProfile;
  p.ProfileName = "strict";
  cases.push_back(ops::kProfileHash.Case("strict_name_lower_case", ProfileInputs(p)));

  // One mutation per validation rule of the chain security profile, in the order the rules run,
  // each on a profile that passes every earlier rule.
  using Mutation = void (*)(config::ChainSecurityProfile&);
  const std::pair<std::string_view, Mutation> rules[] = {
      {"profile_id_zero", [](auto& q) { q.ProfileID = 0; }},
      {"profile_name_empty", [](auto& q) { q.ProfileName.clear(); }},
      {"hash_suite_none", [](auto& q) { q.HashSuiteID = config::HashSuiteNone; }},
      {"hash_suite_unknown", [](auto& q) { q.HashSuiteID = static_cast<config::HashSuiteID>(3); }},
      {"identity_none", [](auto& q) { q.IdentitySchemeID = config::SigSchemeNone; }},
      {"identity_not_raw_mldsa", [](auto& q) { q.IdentitySchemeID = config::SigSchemeDravel44; }},
      {"finality_none", [](auto& q) { q.FinalitySchemeID = config::SigSchemeNone; }},
      {"finality_not_dravel", [](auto& q) { q.FinalitySchemeID = config::SigSchemeMLDSA65; }},
      {"high_value_none", [](auto& q) { q.HighValueSchemeID = config::SigSchemeNone; }},
      {"high_value_dravel44", [](auto& q) { q.HighValueSchemeID = config::SigSchemeDravel44; }},
      {"proof_policy_none", [](auto& q) { q.ProofPolicyID = config::ProofPolicyNone; }},
      {"proof_policy_forbidden",
       [](auto& q) { q.ProofPolicyID = config::ProofPolicyHaloECForbid; }},
      {"proof_policy_not_pq",
       [](auto& q) { q.ProofPolicyID = static_cast<config::ProofPolicyID>(0x12); }},
      {"backends_empty", [](auto& q) { q.AllowedProofBackends.clear(); }},
      {"backend_none_second",
       [](auto& q) {
         q.AllowedProofBackends = {config::ProofBackendRISC0SuccinctSTARK, config::ProofBackendNone,
                                   config::ProofBackendKZGWrapForbid};
       }},
      {"backend_forbidden_first",
       [](auto& q) {
         q.AllowedProofBackends = {config::ProofBackendKZGWrapForbid, config::ProofBackendNone};
       }},
      {"backend_dev_only",
       [](auto& q) { q.AllowedProofBackends = {config::ProofBackendRISC0RawSTARKDev}; }},
      {"formats_empty", [](auto& q) { q.AllowedProofFormats.clear(); }},
      {"format_none",
       [](auto& q) {
         q.AllowedProofFormats = {config::ProofFormatSTARKFRIBinaryV1, config::ProofFormatNone};
       }},
      {"format_forbidden",
       [](auto& q) { q.AllowedProofFormats = {config::ProofFormatGroth16WrappedForbid}; }},
      {"soundness_127", [](auto& q) { q.MinSoundnessBits = 127; }},
      {"hash_output_255", [](auto& q) { q.MinHashOutputBits = 255; }},
      {"no_forbid_flag",
       [](auto& q) {
         q.ForbidPairings = q.ForbidKZG = q.ForbidTrustedSetup = q.ForbidClassicalSNARKs = false;
         q.ForbidDevProofs = q.ForbidFallbacks = false;
       }},
      {"wallet_invalid", [](auto& q) { q.WalletSchemeID = config::WalletSchemeInvalid; }},
      {"wallet_unknown",
       [](auto& q) { q.WalletSchemeID = static_cast<config::WalletSchemeID>(65); }},
      {"tx_invalid", [](auto& q) { q.TxSchemeID = config::TxSchemeInvalid; }},
      {"tx_unknown", [](auto& q) { q.TxSchemeID = static_cast<config::TxSchemeID>(145); }},
      {"contract_auth_invalid", [](auto& q) { q.ContractAuthID = config::ContractAuthInvalid; }},
      {"contract_auth_unknown",
       [](auto& q) { q.ContractAuthID = static_cast<config::ContractAuthID>(34); }},
      {"key_exchange_invalid", [](auto& q) { q.KeyExchangeID = config::KeyExchangeInvalid; }},
      {"key_exchange_unknown",
       [](auto& q) { q.KeyExchangeID = static_cast<config::KeyExchangeID>(3); }},
      {"high_value_kem_invalid", [](auto& q) { q.HighValueKEM = config::KeyExchangeInvalid; }},
      {"high_value_kem_unknown",
       [](auto& q) { q.HighValueKEM = static_cast<config::KeyExchangeID>(0xff); }},
      {"recovery_invalid", [](auto& q) { q.RecoverySchemeID = config::RecoverySchemeInvalid; }},
      {"recovery_unknown",
       [](auto& q) { q.RecoverySchemeID = static_cast<config::RecoverySchemeID>(4); }},
      {"recovery_none_with_dravel65",
       [](auto& q) {
         q.RecoverySchemeID = config::RecoverySchemeNone;
         q.HighValueSchemeID = config::SigSchemeDravel65;
       }},
  };
  for (const auto& [name, mutate] : rules) {
    p = b.strictPQProfile;
    mutate(p);
    cases.push_back(ops::kProfileValidate.Case(name, ProfileInputs(p)));
  }
  // Passing edges, and the hash of a refused profile.
  const std::pair<std::string_view, Mutation> passing[] = {
      {"soundness_128_hash_output_256",
       [](auto& q) {
         q.MinSoundnessBits = 128;
         q.MinHashOutputBits = 256;
       }},
      {"unlisted_format_passes",
       [](auto& q) { q.AllowedProofFormats = {static_cast<config::ProofFormatID>(200)}; }},
      {"recovery_none_with_dravel87",
       [](auto& q) { q.RecoverySchemeID = config::RecoverySchemeNone; }},
      {"classical_values_pass",
       [](auto& q) {
         q.WalletSchemeID = config::WalletSchemeECDSAUnsafe;
         q.ContractAuthID = config::ContractAuthBLSUnsafe;
         q.KeyExchangeID = config::KeyExchangeX25519Unsafe;
       }},
      {"only_forbid_ecdsa_wallets_fails_no_forbid_flag",
       [](auto& q) {
         q.ForbidPairings = q.ForbidKZG = q.ForbidTrustedSetup = q.ForbidClassicalSNARKs = false;
         q.ForbidDevProofs = q.ForbidFallbacks = false;
         q.ForbidECDSAWallets = true;
       }},
  };
  for (const auto& [name, mutate] : passing) {
    p = b.strictPQProfile;
    mutate(p);
    profile(std::string(name), p);
  }
  p = b.strictPQProfile;
  p.AllowedProofBackends.clear();
  cases.push_back(ops::kProfileHash.Case("refused_backends_empty", ProfileInputs(p)));

  using BridgeMutation = void (*)(config::BridgeProfile&);
  const std::pair<std::string_view, BridgeMutation> bridge_rules[] = {
      {"profile_id_zero", [](auto& q) { q.ProfileID = 0; }},
      {"name_empty", [](auto& q) { q.Name.clear(); }},
      {"source_none", [](auto& q) { q.SourceFinalityScheme = config::SigSchemeNone; }},
      {"dest_none", [](auto& q) { q.DestFinalityScheme = config::SigSchemeNone; }},
      {"hash_suite_none", [](auto& q) { q.HashSuiteID = config::HashSuiteNone; }},
      {"hash_suite_unknown", [](auto& q) { q.HashSuiteID = static_cast<config::HashSuiteID>(3); }},
      {"proof_policy_none", [](auto& q) { q.ProofPolicyID = config::ProofPolicyNone; }},
      {"admin_invalid", [](auto& q) { q.BridgeAdminScheme = config::ContractAuthInvalid; }},
      {"pause_invalid", [](auto& q) { q.BridgePauseScheme = config::ContractAuthInvalid; }},
      {"labelled_pq_with_bls_aggregate", [](auto& q) { q.AllowsBLSAggregate = true; }},
      {"labelled_pq_with_classical_admin_scheme",
       [](auto& q) { q.BridgeAdminScheme = config::ContractAuthECDSAUnsafe; }},
      {"labelled_pq_with_unlisted_source",
       [](auto& q) { q.SourceFinalityScheme = static_cast<config::SigSchemeID>(0x99); }},
      {"strict_inputs_not_labelled", [](auto& q) { q.PostQuantumEndToEnd = false; }},
  };
  for (const auto& [name, mutate] : bridge_rules) {
    config::BridgeProfile q = b.strictPQBridgeProfile;
    mutate(q);
    bridge(std::string(name), q);
  }
  config::BridgeProfile q = b.strictPQBridgeProfile;
  q.AllowsBLSAggregate = true;
  q.PostQuantumEndToEnd = false;
  bridge("bls_aggregate_not_labelled_passes", q);
  q = b.strictPQBridgeProfile;
  q.SourceFinalityScheme = config::SigSchemeBLS12381;
  q.PostQuantumEndToEnd = false;
  bridge("bls_source_not_labelled_passes", q);
  q = b.bridgeClassicalCompat;
  q.PostQuantumEndToEnd = true;
  bridge("classical_compat_labelled_pq", q);
  return cases;
}

// ---- hex.json ---------------------------------------------------------------------------------

std::vector<Case> HexCases() {
  std::vector<Case> cases;
  for (const auto& [name, text] : {std::pair{"empty", ""}, std::pair{"lower_case", "00ff10ab"},
                                   std::pair{"upper_case", "00FF10AB"},
                                   std::pair{"odd_length", "abc"}, std::pair{"not_a_digit", "0g"},
                                   std::pair{"prefix_0x", "0x00"}, std::pair{"space", "00 ff"}}) {
    cases.push_back(ops::kHexDecode.Case(name, Row{{"text", std::string(text)}}));
  }
  return cases;
}

const CaseFile kCatalogue[] = {
    {"thresholds.json", ThresholdCases},
    {"vote_message_forms.json", VoteMessageCases},
    {"bls_keys.json", BlsKeyCases},
    {"bls_decode.json", BlsDecodeCases},
    {"batch_verify.json", BatchCases},
    {"node_id.json", NodeIDCases},
    {"cb58.json", Cb58Cases},
    {"hex.json", HexCases},
    {"cert_decode.json", CertDecodeCases},
    {"cert_policy.json", CertPolicyCases},
    {"key_table.json", KeyTableCases},
    {"profiles.json", ProfileCases},
};

}  // namespace

Case Operation::Case(std::string_view what, Row request) const {
  return {Cat(name, "/", what), this, std::move(request)};
}

std::span<const CaseFile> catalogue() { return kCatalogue; }

std::vector<Row> rowsOf(const CaseFile& file) {
  std::vector<Row> rows;
  for (Case& c : file.cases()) {
    auto outputs = c.op->Run(c.inputs);
    if (!outputs) {
      Fatal(Cat("pellar: case ", c.name, " of ", file.file, ": ", outputs.error().Text()));
    }
    Row row = std::move(c.inputs);
    row.merge(*outputs);
    row["name"] = std::move(c.name);
    row["op"] = std::string(c.op->name);
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace pellar::cases
