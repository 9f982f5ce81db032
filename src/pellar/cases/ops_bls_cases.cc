// The catalogue's cases of BLS keys, signatures and their encodings, the operations of
// ops_bls.cc: bls_keys.json, bls_decode.json and batch_verify.json.
#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "pellar/cases/catalogue.h"
#include "pellar/cases/ops.h"
#include "pellar/core/cert/fixtures.h"
#include "qor/common/bytes.h"
#include "qor/consensus/engine/chain/cert.h"
#include "qor/hex/hex.h"

namespace pellar::cases::ops {

namespace {

namespace chain = qor::chain;
using qor::hex::Encode;

}  // namespace

// ---- bls_keys.json -----------------------------------------------------------------------------

namespace {

// A G2 point on the curve outside the order-r subgroup, compressed: x = u (x1 = 1, x0 = 0), for
// which x^3 + 4(1 + u) is a square in the quadratic extension.
constexpr std::string_view kG2NotInSubgroup =
    "8000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
    "01"
    "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
    "00";

// r - 1 and r + 1, beside the order r of the subgroups.
constexpr std::string_view kRMinusOne =
    "73eda753299d7d483339d80809a1d80553bda402fffe5bfeffffffff00000000";
constexpr std::string_view kRPlusOne =
    "73eda753299d7d483339d80809a1d80553bda402fffe5bfeffffffff00000002";

std::string Scalar(std::uint64_t v) {
  qor::Bytes b(32);
  qor::PutBigEndian(b.data() + 24, v);
  return Encode(b);
}

// Voter i's signature of the message whose hex is `msg_hex`, made once in a corpus run.
std::string FixtureSig(std::int64_t i, std::string_view msg_hex) {
  return Encode(VoteSignature(i, *qor::hex::Decode(msg_hex)));
}

std::string VoteMessageHex() { return Encode(chain::CanonicalVoteMessage(certPosition())); }

std::string Sig(std::string_view sk_hex, std::string_view msg_hex) {
  const Row out =
      *ops::kSign.Run(Row{{"sk", std::string(sk_hex)}, {"message", std::string(msg_hex)}});
  return std::get<std::string>(out.at("sig"));
}

std::string Pk(std::string_view sk_hex) {
  const Row out = *ops::kPublicKey.Run(Row{{"sk", std::string(sk_hex)}});
  return std::get<std::string>(out.at("pk"));
}

}  // namespace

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

// ---- bls_decode.json ---------------------------------------------------------------------------

namespace {

// The compressed G1 generator (secret key 1) and the G2 point of the signature of the empty
// message by secret key 1, to which flag and length mutations are applied.
constexpr std::string_view kG1Generator =
    "97f1d3a73197d7942695638c4fa9ac0fc3688c4f9774b905a14e3a3f171bac586c55e83ff97a1aeffb3af00adb22c6"
    "bb";

std::string FlagName(unsigned flags) {
  std::string name;
  name += (flags & 4) ? "c" : "_";
  name += (flags & 2) ? "i" : "_";
  name += (flags & 1) ? "s" : "_";
  return name;
}

}  // namespace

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

// ---- batch_verify.json -------------------------------------------------------------------------

namespace {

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
std::string AddModR(std::string_view a_hex, std::string_view b_hex) {
  const qor::Bytes a = ScalarBytes(a_hex), b = ScalarBytes(b_hex), r = ScalarBytes(kR);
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
std::string NegModR(std::string_view a_hex) {
  const qor::Bytes a = ScalarBytes(a_hex), r = ScalarBytes(kR);
  qor::Bytes out(32);
  unsigned borrow = 0;
  for (std::size_t i = 32; i-- > 0;) {
    const int v = r[i] - a[i] - static_cast<int>(borrow);
    out[i] = static_cast<std::uint8_t>(v);
    borrow = v < 0 ? 1 : 0;
  }
  return Encode(out);
}

}  // namespace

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

}  // namespace pellar::cases::ops
