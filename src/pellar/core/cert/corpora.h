// cert_wire.json and cert_verify.json: quorum certificates with their encodings, and the verdicts
// of certificate verification over valid certificates and fifteen ways of breaking one.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pellar/json.h"
#include "qor/common/bytes.h"
#include "qor/consensus/engine/chain/cert.h"
#include "qor/errors/error.h"

namespace pellar {

// A row of cert_wire.json: the certificate's scalar fields and position, and `wire` as given
// (not recomputed and not checked against `c`).
Row certFields(const std::string& name, const qor::chain::QuorumCert& c, qor::ByteView wire);

// Five rows: three hand-made certificates and the signed committees of 16 and 100 voters.
std::vector<Row> certWire();

// A verdict word of cert_verify.json and the sentinel of the refusal it names; null for "ok",
// the acceptance.
struct VerdictWord {
  std::string_view word;
  const qor::errors::Sentinel* sentinel;
};

// Every verdict word, acceptance first, then the refusals in the order Verify checks them.
inline constexpr VerdictWord kVerdictWords[] = {
    {"ok", nullptr},
    {"version", &qor::chain::ErrQCVersion},
    {"role", &qor::chain::ErrQCType},
    {"tier", &qor::chain::ErrQCUnknownTier},
    {"threshold_zero", &qor::chain::ErrQCThresholdZero},
    {"no_votes", &qor::chain::ErrQCNoVotes},
    {"order", &qor::chain::ErrQCNotStrictlyIncreasing},
    {"not_accept", &qor::chain::ErrQCVoteNotAccept},
    {"signature", &qor::chain::ErrQCSigInvalid},
    {"below_threshold", &qor::chain::ErrQCBelowThreshold},
};

// The verdict word of a result of Verify (kVerdictWords). Any other refusal stops the process.
std::string_view verdict(const qor::errors::Status& result);

// A row of cert_verify.json: the committee of voters 0 to n - 1 (node IDs and public keys), `wire`
// as given, the verdict of Verify(c, registryFor(n), 0) and the vote count of c.
Row verifyRow(const std::string& name, const qor::chain::QuorumCert& c, std::int64_t n,
              qor::ByteView wire);

// Twenty rows: five valid certificates, then fifteen refusals of the base certificate
// signedCert(4, 3, Orrin), each built afresh (from the signatures of the current FixtureRun).
std::vector<Row> certVerify();

}  // namespace pellar
