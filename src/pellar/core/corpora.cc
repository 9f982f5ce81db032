#include "pellar/corpora.h"

#include <string>

#include "pellar/cases/catalogue.h"
#include "pellar/cert/corpora.h"
#include "pellar/stake_corpora.h"
#include "pellar/vote_messages.h"
#include "pellar/vote_signatures.h"
#include "qor/crypto/hash/hash.h"
#include "qor/hex/hex.h"

namespace pellar {

std::span<const Corpus> corpora() {
  static const Corpus kCorpora[] = {
      {"vote_message.json", voteMessages}, {"vote_signature.json", voteSignatures},
      {"stake_floor.json", stakeFloors},   {"committee.json", committees},
      {"cert_wire.json", certWire},        {"cert_verify.json", certVerify},
  };
  return kCorpora;
}

std::vector<Corpus> suiteFiles(Suite suite) {
  if (suite == Suite::kCore) return {corpora().begin(), corpora().end()};
  std::vector<Corpus> files;
  for (const cases::CaseFile& f : cases::catalogue()) {
    files.push_back({f.file, [&f] { return cases::rowsOf(f); }});
  }
  return files;
}

Row manifestRow(std::string_view file, const std::vector<Row>& rows) {
  const std::string bytes = EncodeRows(rows);
  const auto digest = qor::hash::ComputeHash256Array(
      qor::ByteView(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  return Row{{"file", std::string(file)},
             {"format_version", kExtendedFormatVersion},
             {"rows", std::uint64_t{rows.size()}},
             {"sha256", qor::hex::Encode(digest)}};
}

}  // namespace pellar
