#include "pellar/core/vote_signatures.h"

#include <cstdint>
#include <string>

#include "pellar/core/vote_messages.h"
#include "pellar/fatal.h"
#include "qor/common/bytes.h"
#include "qor/consensus/engine/chain/cert.h"
#include "qor/crypto/bls/bls.h"
#include "qor/hex/hex.h"

namespace pellar {

namespace {

namespace bls = qor::bls;

// Byte j of key i is ((j + kKeyStep * i) mod 256) XOR kKeyMask, and byte 0 is then i + 1: the keys
// lie between 2^248 and 2^250, below the group order, and differ at least in byte 0.
constexpr std::uint8_t kKeyStep = 0x1d;
constexpr std::uint8_t kKeyMask = 0x5c;

qor::Bytes RawKey(unsigned i) {
  qor::Bytes raw(bls::kSecretKeyLen);
  for (unsigned j = 0; j < raw.size(); ++j) {
    raw[j] = static_cast<std::uint8_t>(((j + kKeyStep * i) % 256) ^ kKeyMask);
  }
  raw[0] = static_cast<std::uint8_t>(i + 1);
  return raw;
}

}  // namespace

std::vector<Row> voteSignatures() {
  qor::chain::VotePosition pos = FullPosition();
  pos.Height = 42;
  pos.Round = 1;
  const qor::Bytes msg = qor::chain::CanonicalVoteMessage(pos);
  // All three sign one message: it is hashed once, and the three signatures are checked in one
  // batch before any row is built.
  const bls::MessageHash hash = bls::HashMessage(msg);

  std::vector<bls::SecretKey> keys;
  std::vector<bls::KeyedSignature> signatures;
  for (unsigned i = 0; i < 3; ++i) {
    auto key = bls::SecretKeyFromBytes(RawKey(i));
    if (!key) Fatal(key.error().Text());
    signatures.push_back({bls::PublicFromSecretKey(*key), bls::SignHashed(*key, hash)});
    keys.push_back(*std::move(key));
  }
  if (bls::FirstInvalidSignature(signatures, hash) != signatures.size()) {
    Fatal("pellar: go self-verify failed");
  }

  std::vector<Row> rows;
  for (unsigned i = 0; i < 3; ++i) {
    rows.push_back(Row{
        {"name", "vote_sig/" + std::to_string(i)},
        {"sk", qor::hex::Encode(bls::SecretKeyToBytes(keys[i]))},
        {"pk", qor::hex::Encode(bls::PublicKeyToCompressedBytes(signatures[i].key))},
        {"message", qor::hex::Encode(msg)},
        {"sig", qor::hex::Encode(bls::SignatureToBytes(signatures[i].sig))},
    });
  }
  return rows;
}

}  // namespace pellar
