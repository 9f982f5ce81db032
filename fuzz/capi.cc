// The C interface on arbitrary bytes: qor_cert_unmarshal reads any input without fault, and what
// it decodes encodes back to exactly those bytes; qor_cert_verify_for_policy, with the policy's
// tier and required threshold taken from the input, judges the decoded certificate against a
// fixed committee exactly as the C++ VerifyForPolicy does (the same text, the status of the same
// sentinel), and so does qor_cert_verify_many on a context's threads. A certificate it accepts
// has the accepted tier and at least the required number of votes.
//
// Input: the accepted tier (1 byte), the required threshold (4 bytes, big-endian), then the
// certificate's encoding. The committee is the fixture voters 0 to 4, their keys derived through
// the C interface from the fixture seeds.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "check.h"
#include "pellar/cases/ops.h"
#include "pellar/core/cert/fixtures.h"
#include "qor/consensus/engine/chain/cert.h"
#include "qor/consensus/engine/chain/cert_codec.h"
#include "qor/consensus/engine/chain/key_table.h"
#include "qor/qor.h"

using pellar::fuzz::Check;
namespace chain = qor::chain;

namespace {

constexpr int kVoters = 5;

struct Committee {
  qor_key_table* c;
  chain::KeyTable cpp;
  qor_context* ctx;
};

const Committee& TheCommittee() {
  static const Committee committee = [] {
    std::uint8_t nodes[kVoters][QOR_NODE_ID_SIZE] = {};
    std::uint8_t sks[kVoters][QOR_SECRET_KEY_SIZE] = {};
    std::vector<std::pair<qor::ids::NodeID, qor::bls::PublicKey>> keys;
    for (int i = 0; i < kVoters; ++i) {
      // The fixture seed: a 24-byte tag and the voter's index, big-endian in 8 bytes.
      constexpr std::string_view kTag = "pellar-cert-voter-seed-1";
      std::uint8_t seed[32] = {};
      std::copy(kTag.begin(), kTag.end(), seed);
      seed[31] = static_cast<std::uint8_t>(i);
      Check(qor_secret_key_from_seed(seed, sizeof seed, sks[i], nullptr) == QOR_OK, "seed");
      nodes[i][7] = static_cast<std::uint8_t>(i + 1);
      keys.emplace_back(pellar::node(i), pellar::CertPublicKey(i));
    }
    qor_key_table* c = nullptr;
    Check(qor_key_table_from_secret_keys(&nodes[0][0], &sks[0][0], kVoters, &c, nullptr) == QOR_OK,
          "the committee's key table is built");
    qor_context* ctx = nullptr;
    Check(qor_context_new(2, &ctx, nullptr) == QOR_OK, "a context is made");
    return Committee{c, *chain::KeyTable::FromKeys(std::move(keys)), ctx};
  }();
  return committee;
}

std::string_view Text(const qor_error* err) {
  std::size_t len = 0;
  const char* text = qor_error_text(err, &len);
  return {text, len};
}

// A status of the library's refusals, never one of the interface's own failures.
bool IsRefusal(qor_status s) { return s >= QOR_ERR_PLAIN && qor_status_name(s) != nullptr; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Committee& committee = TheCommittee();
  const std::uint8_t tier = size > 0 ? data[0] : 0;
  std::uint32_t required = 0;
  for (std::size_t i = 1; i < 5 && i < size; ++i) required = required << 8 | data[i];
  const std::uint8_t* wire = data + (size < 5 ? size : 5);
  const std::size_t wire_len = size < 5 ? 0 : size - 5;

  qor_error* err = qor_error_new();
  qor_cert* cert = nullptr;
  const qor_status decoded = qor_cert_unmarshal(wire, wire_len, &cert, err);
  const auto cpp_cert = chain::UnmarshalBinary(qor::ByteView(wire, wire_len));
  Check(decoded == QOR_OK || IsRefusal(decoded), "qor_cert_unmarshal refuses with a sentinel");
  Check((decoded == QOR_OK) == cpp_cert.has_value(), "C and C++ decode the same inputs");
  if (decoded != QOR_OK) {
    Check(cert == nullptr && Text(err) == cpp_cert.error().Text(), "the decoder's refusal text");
    qor_error_free(err);
    return 0;
  }

  std::vector<std::uint8_t> back(wire_len);
  std::size_t back_len = 0;
  Check(qor_cert_marshal(cert, back.data(), back.size(), &back_len, nullptr) == QOR_OK &&
            back_len == wire_len && std::equal(back.begin(), back.end(), wire),
        "the encoding round-trips byte for byte");

  const qor_status verdict =
      qor_cert_verify_for_policy(cert, committee.c, 0, required, tier, nullptr, err);
  const auto cpp =
      chain::VerifyForPolicy(&*cpp_cert, &committee.cpp, 0, required, chain::Finality{tier});
  Check(verdict == QOR_OK || IsRefusal(verdict), "the verdict is a sentinel's status");
  Check((verdict == QOR_OK) == cpp.has_value(), "C and C++ give the same verdict");
  if (!cpp) {
    Check(Text(err) == cpp.error().Text(), "the refusal's text is the library's");
    Check(qor_status_name(verdict) == pellar::cases::SentinelName(cpp.error()),
          "the refusal's status names the library's sentinel");
  } else {
    qor_cert_header header{};
    Check(qor_cert_get_header(cert, &header, nullptr) == QOR_OK && header.tier == tier &&
              qor_cert_vote_count(cert) >= required,
          "an accepted certificate has the accepted tier and the required votes");
  }

  qor_status many = QOR_ERR_INTERNAL;
  qor_error* many_err = qor_error_new();
  const qor_cert* certs[] = {cert};
  Check(qor_cert_verify_many(certs, 1, committee.c, 0, required, tier, committee.ctx, &many,
                             &many_err, nullptr) == QOR_OK,
        "qor_cert_verify_many judges every certificate");
  Check(many == verdict && Text(many_err) == Text(err),
        "qor_cert_verify_many on threads answers as qor_cert_verify_for_policy");
  qor_error_free(many_err);
  qor_cert_free(cert);
  qor_error_free(err);
  return 0;
}
