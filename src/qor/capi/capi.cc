// The C interface's version, threshold arithmetic, vote message, BLS keys and signatures, and
// identifiers: each function checks its arguments, calls the C++ library and copies the answer
// out.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "qor/capi/boundary_internal.h"
#include "qor/capi/convert_internal.h"
#include "qor/consensus/config/stake.h"
#include "qor/consensus/engine/chain/cert.h"
#include "qor/consensus/engine/chain/quorum.h"
#include "qor/crypto/bls/bls.h"
#include "qor/crypto/cb58/cb58.h"
#include "qor/hex/hex.h"
#include "qor/ids/id.h"
#include "qor/qor.h"

namespace {

namespace bls = qor::bls;
namespace chain = qor::chain;
namespace ids = qor::ids;
using qor::Bytes;
using qor::ByteView;
using qor::capi::Call;
using qor::capi::ClearLength;
using qor::capi::Missing;
using qor::capi::Overflows;

// The functions below copy whole IDs, keys and signatures into caller arrays of these sizes
// without a length check at run time. A library size that drifted from the C constant would write
// past those arrays or leave them partly filled, so a mismatch has to stop the build.
static_assert(QOR_ID_SIZE == sizeof(ids::ID::bytes));
static_assert(QOR_NODE_ID_SIZE == sizeof(ids::NodeID::bytes));
static_assert(QOR_SHORT_ID_SIZE == sizeof(ids::ShortID::bytes));
static_assert(QOR_SECRET_KEY_SIZE == bls::kSecretKeyLen);
static_assert(QOR_PUBLIC_KEY_SIZE == bls::kPublicKeyLen);
static_assert(QOR_SIGNATURE_SIZE == bls::kSignatureLen);
static_assert(QOR_VOTE_MESSAGE_SIZE == chain::kCanonicalVoteMessageSize);
// "NodeID-" and the Base58 digits of 24 bytes (the ID and its checksum): at most 33.
static_assert(QOR_NODE_ID_STRING_SIZE == ids::kNodeIDPrefix.size() + 33 + 1);
// The two extra characters are the quotation marks of a JSON string: 7 + 33 + 1 = 41 bytes for the
// plain string with its NUL, 43 for the JSON form.
static_assert(QOR_NODE_ID_JSON_SIZE == QOR_NODE_ID_STRING_SIZE + 2);
// The library's version is the project's (CMake passes it).
static_assert(std::string_view(QOR_VERSION_STRING) == QOR_PROJECT_VERSION);
// The string and the three numbers are separate macros, so the check of the string above says
// nothing about these; a version bump has to change them all together.
static_assert(QOR_VERSION_MAJOR == QOR_PROJECT_VERSION_MAJOR &&
              QOR_VERSION_MINOR == QOR_PROJECT_VERSION_MINOR &&
              QOR_VERSION_PATCH == QOR_PROJECT_VERSION_PATCH);

// Overwrites a copy of secret material before it is released.
void Wipe(Bytes& b) {
  // Nothing reads the buffer after these stores, so a compiler could drop them as dead; writing
  // through a volatile pointer obliges it to keep them. Only the b.size() bytes in use are
  // overwritten.
  volatile std::uint8_t* p = b.data();
  for (std::size_t i = 0; i < b.size(); ++i) p[i] = 0;
}

// `to` carries no capacity, so the caller must guarantee room for from.size() bytes; for the
// fixed-size results the size assertions above give that guarantee.
void CopyOut(ByteView from, std::uint8_t* to) { std::copy(from.begin(), from.end(), to); }

// Copies `text` and a NUL into `out`, its length into *len unless null.
void CopyText(std::string_view text, char* out, std::size_t* len) {
  // Writes text.size() + 1 bytes without checking room, so it suits only results with a known
  // upper bound. A node ID string of at most 40 characters fills at most 41 bytes with its NUL,
  // and *len would then be 40, the NUL not counted.
  std::copy(text.begin(), text.end(), out);
  out[text.size()] = '\0';
  if (len != nullptr) *len = text.size();
}

// A result of variable length into the caller's buffer: *out_len is its length, which is what the
// buffer needs.
qor_status CopyResult(Call& c, ByteView result, std::uint8_t* out, std::size_t out_cap,
                      std::size_t* out_len) {
  *out_len = result.size();
  // The length is stored before this test, so the caller learns the needed size even when refused:
  // a result of 5 bytes with out_cap 3 leaves *out_len at 5 and writes nothing to `out`. A call
  // with a NULL `out` and out_cap 0 thus works as a size query.
  if (out_cap < result.size()) return c.TooSmall(result.size(), out_cap);
  // With an empty result this is reached even when `out` is NULL and out_cap is 0; the range is
  // empty, so nothing is written.
  std::copy(result.begin(), result.end(), out);
  return c.Ok();
}

// Both views borrow the caller's memory and need no NUL at the end. A null pointer may come in
// only with n == 0, which the Missing checks ensure before the views are made.
ByteView View(const std::uint8_t* p, std::size_t n) { return {p, n}; }
std::string_view Text(const char* p, std::size_t n) { return {p, n}; }

// Common ending of the three functions that produce a short ID. `out` is written only on success,
// so a refusal leaves the caller's bytes as they were.
qor_status ShortIDOut(Call& c, const qor::errors::Result<ids::ShortID>& r, std::uint8_t* out) {
  if (!r) return c.Refuse(r.error());
  CopyOut(r->bytes, out);
  return c.Ok();
}

}  // namespace

extern "C" {

// Returns a pointer to a constant built into the library, so the caller must not free or change
// it.
const char* qor_version(void) { return QOR_VERSION_STRING; }

// This is the number the library was built with; a program can compare it with the QOR_ABI_VERSION
// of the header it was compiled against to detect a mismatch at run time.
unsigned qor_abi_version(void) { return QOR_ABI_VERSION; }

// The threshold functions return a bare number and have no error holder, so they do not go through
// Call::Run. Whatever they call must therefore not throw, since nothing here would turn the
// exception into a status.
uint64_t qor_two_thirds_stake_floor(uint64_t total) {
  return qor::config::TwoThirdsStakeFloor(total);
}
uint64_t qor_half_stake_floor(uint64_t total) { return qor::config::HalfStakeFloor(total); }
int64_t qor_equal_stake_supermajority_threshold(int64_t n) {
  return qor::config::EqualStakeSupermajorityThreshold(n);
}
int64_t qor_vesk_quorum(int64_t n) { return chain::VeskQuorum(n); }
int64_t qor_vesk_signer_floor(int64_t n) { return chain::VeskSignerFloor(n); }
int64_t qor_alpha_for_k(int64_t k) { return qor::config::AlphaForK(k); }

qor_status qor_vote_message(const qor_vote_position* position, bool accept,
                            uint8_t out[QOR_VOTE_MESSAGE_SIZE], qor_error* err) {
  Call c("qor_vote_message", err);
  // The lambda may capture by reference because Run calls it before returning. Each return inside
  // it hands back the status that `c` has just stored, so a body must leave through a method of
  // `c` and not with a bare status.
  return c.Run([&] {
    // Arguments are checked one by one and the first bad one is reported, here as
    // "qor_vote_message: position is NULL". The checks must come before *position is read below.
    if (Missing(position)) return c.BadArgument("position is NULL");
    if (Missing(out)) return c.BadArgument("out is NULL");
    // Despite its array notation the parameter `out` is a plain pointer, so the extent is stated
    // by hand. The caller must supply that many bytes; only the agreement with the library's
    // message size is checked, at build time.
    chain::PutCanonicalVoteMessage(
        std::span<std::uint8_t, QOR_VOTE_MESSAGE_SIZE>(out, QOR_VOTE_MESSAGE_SIZE),
        qor::capi::Position(*position), accept);
    return c.Ok();
  });
}

qor_status qor_secret_key_from_seed(const uint8_t* seed, size_t seed_len,
                                    uint8_t sk_out[QOR_SECRET_KEY_SIZE], qor_error* err) {
  Call c("qor_secret_key_from_seed", err);
  return c.Run([&] {
    // A NULL seed is accepted when seed_len is 0. It then reaches the library as an empty view,
    // and the library's own rule on seeds decides the status and text.
    if (Missing(seed, seed_len)) return c.BadArgument("seed is NULL");
    if (Missing(sk_out)) return c.BadArgument("sk_out is NULL");
    const auto sk = bls::SecretKeyFromSeed(View(seed, seed_len));
    if (!sk) return c.Refuse(sk.error());
    // The serialized form is an additional copy of the secret. It must reach the caller before it
    // is wiped, since the other order would hand out zeros.
    Bytes bytes = bls::SecretKeyToBytes(*sk);
    CopyOut(bytes, sk_out);
    Wipe(bytes);
    return c.Ok();
  });
}

qor_status qor_secret_key_from_bytes(const uint8_t* bytes, size_t len,
                                     uint8_t sk_out[QOR_SECRET_KEY_SIZE], qor_error* err) {
  Call c("qor_secret_key_from_bytes", err);
  return c.Run([&] {
    if (Missing(bytes, len)) return c.BadArgument("bytes is NULL");
    if (Missing(sk_out)) return c.BadArgument("sk_out is NULL");
    // A key that decodes is exactly its 32 bytes.
    const auto sk = bls::SecretKeyFromBytes(View(bytes, len));
    // The decoded key serves only as proof that the input is valid; sk_out stays untouched when it
    // is not.
    if (!sk) return c.Refuse(sk.error());
    // memmove and not memcpy, because the caller may pass the same or an overlapping buffer as
    // input and output. Copying the input directly also means that no serialized copy is made here
    // that would need wiping.
    std::memmove(sk_out, bytes, QOR_SECRET_KEY_SIZE);
    return c.Ok();
  });
}

qor_status qor_public_key_from_secret_key(const uint8_t sk[QOR_SECRET_KEY_SIZE],
                                          uint8_t pk_out[QOR_PUBLIC_KEY_SIZE], qor_error* err) {
  Call c("qor_public_key_from_secret_key", err);
  return c.Run([&] {
    if (Missing(sk)) return c.BadArgument("sk is NULL");
    if (Missing(pk_out)) return c.BadArgument("pk_out is NULL");
    // The key comes without a length, so exactly QOR_SECRET_KEY_SIZE bytes are read. It is decoded
    // anew on each call and can be refused here even though the pointer was good.
    const auto key = bls::SecretKeyFromBytes(View(sk, QOR_SECRET_KEY_SIZE));
    if (!key) return c.Refuse(key.error());
    CopyOut(bls::PublicKeyToCompressedBytes(key->PublicKey()), pk_out);
    return c.Ok();
  });
}

qor_status qor_sign(const uint8_t sk[QOR_SECRET_KEY_SIZE], const uint8_t* msg, size_t msg_len,
                    uint8_t sig_out[QOR_SIGNATURE_SIZE], qor_error* err) {
  Call c("qor_sign", err);
  return c.Run([&] {
    if (Missing(sk)) return c.BadArgument("sk is NULL");
    if (Missing(msg, msg_len)) return c.BadArgument("msg is NULL");
    if (Missing(sig_out)) return c.BadArgument("sig_out is NULL");
    const auto key = bls::SecretKeyFromBytes(View(sk, QOR_SECRET_KEY_SIZE));
    if (!key) return c.Refuse(key.error());
    // Signing has its own refusal, apart from that of decoding the key, so both results are
    // tested; sig_out is written only after both succeed.
    const auto sig = key->Sign(View(msg, msg_len));
    if (!sig) return c.Refuse(sig.error());
    CopyOut(bls::SignatureToBytes(*sig), sig_out);
    return c.Ok();
  });
}

// The verdict goes to *valid, not into the status: a wrong signature gives QOR_OK with *valid
// false. A caller must check both, since a bad argument returns early and leaves *valid as it was.
qor_status qor_verify(const uint8_t pk[QOR_PUBLIC_KEY_SIZE], const uint8_t sig[QOR_SIGNATURE_SIZE],
                      const uint8_t* msg, size_t msg_len, bool* valid, qor_error* err) {
  Call c("qor_verify", err);
  return c.Run([&] {
    if (Missing(pk)) return c.BadArgument("pk is NULL");
    if (Missing(sig)) return c.BadArgument("sig is NULL");
    if (Missing(msg, msg_len)) return c.BadArgument("msg is NULL");
    if (Missing(valid)) return c.BadArgument("valid is NULL");
    // A key or signature that does not decode is an absent handle, which never verifies.
    const bls::PublicKey key =
        bls::PublicKeyFromCompressedBytes(View(pk, QOR_PUBLIC_KEY_SIZE)).value_or(bls::PublicKey{});
    const bls::Signature s =
        bls::SignatureFromBytes(View(sig, QOR_SIGNATURE_SIZE)).value_or(bls::Signature{});
    *valid = bls::Verify(key, s, View(msg, msg_len));
    return c.Ok();
  });
}

qor_status qor_public_key_from_bytes(const uint8_t* bytes, size_t len,
                                     uint8_t pk_out[QOR_PUBLIC_KEY_SIZE], qor_error* err) {
  Call c("qor_public_key_from_bytes", err);
  return c.Run([&] {
    if (Missing(bytes, len)) return c.BadArgument("bytes is NULL");
    if (Missing(pk_out)) return c.BadArgument("pk_out is NULL");
    // A wrong length is not tested here but left to the decoder. On success pk_out gets the
    // library's encoding of the decoded key, not a copy of the input as for secret keys.
    const auto pk = bls::PublicKeyFromCompressedBytes(View(bytes, len));
    if (!pk) return c.Refuse(pk.error());
    CopyOut(bls::PublicKeyToCompressedBytes(*pk), pk_out);
    return c.Ok();
  });
}

qor_status qor_signature_from_bytes(const uint8_t* bytes, size_t len,
                                    uint8_t sig_out[QOR_SIGNATURE_SIZE], qor_error* err) {
  Call c("qor_signature_from_bytes", err);
  return c.Run([&] {
    if (Missing(bytes, len)) return c.BadArgument("bytes is NULL");
    if (Missing(sig_out)) return c.BadArgument("sig_out is NULL");
    // Success means only that the bytes decode as a signature; neither key nor message is
    // involved, so it says nothing about whether the signature verifies.
    const auto sig = bls::SignatureFromBytes(View(bytes, len));
    if (!sig) return c.Refuse(sig.error());
    CopyOut(bls::SignatureToBytes(*sig), sig_out);
    return c.Ok();
  });
}

qor_status qor_batch_verify(const uint8_t* msg, size_t msg_len, const uint8_t* public_keys,
                            const uint8_t* signatures, size_t count, qor_context* ctx,
                            size_t* first_invalid, qor_error* err) {
  Call c("qor_batch_verify", err);
  return c.Run([&] {
    // Within this bound the offset i * QOR_SIGNATURE_SIZE below cannot wrap around. Testing it
    // first also reports a huge count as a bad argument, before the reserve could fail and turn it
    // into an out-of-memory status.
    if (Overflows(count, QOR_SIGNATURE_SIZE)) return c.BadArgument("count is too large");
    if (Missing(msg, msg_len)) return c.BadArgument("msg is NULL");
    // An empty batch may come with both arrays NULL; first_invalid is required even then, because
    // the result is still stored.
    if (Missing(public_keys, count)) return c.BadArgument("public_keys is NULL");
    if (Missing(signatures, count)) return c.BadArgument("signatures is NULL");
    if (Missing(first_invalid)) return c.BadArgument("first_invalid is NULL");
    std::vector<bls::KeyedSignatureBytes> batch;
    batch.reserve(count);
    // Both arrays are packed without gaps, so signature 2 starts at byte 2 * QOR_SIGNATURE_SIZE.
    // Each input must give exactly one entry, undecodable keys included, or the index reported in
    // *first_invalid would no longer match the caller's arrays.
    for (std::size_t i = 0; i < count; ++i) {
      // A key that does not decode is an absent handle, which never verifies.
      batch.push_back({bls::PublicKeyFromCompressedBytes(
                           View(public_keys + i * QOR_PUBLIC_KEY_SIZE, QOR_PUBLIC_KEY_SIZE))
                           .value_or(bls::PublicKey{}),
                       View(signatures + i * QOR_SIGNATURE_SIZE, QOR_SIGNATURE_SIZE)});
    }
    *first_invalid =
        bls::FirstInvalidSignature(batch, View(msg, msg_len), qor::capi::WorkersOf(ctx));
    return c.Ok();
  });
}

qor_status qor_node_id_string(const uint8_t node_id[QOR_NODE_ID_SIZE],
                              char out[QOR_NODE_ID_STRING_SIZE], size_t* len, qor_error* err) {
  Call c("qor_node_id_string", err);
  // Done before Run, so that a bad argument, a refusal or an exception leaves the length at 0; on
  // success CopyText overwrites it. Here `len` may be NULL, unlike the out_len of the CB58 and hex
  // functions.
  ClearLength(len);
  return c.Run([&] {
    if (Missing(node_id)) return c.BadArgument("node_id is NULL");
    if (Missing(out)) return c.BadArgument("out is NULL");
    // The result of String() lives until the end of this statement, so the view of it is still
    // valid while CopyText reads it.
    CopyText(qor::capi::NodeID(node_id).String(), out, len);
    return c.Ok();
  });
}

qor_status qor_node_id_json(const uint8_t node_id[QOR_NODE_ID_SIZE],
                            char out[QOR_NODE_ID_JSON_SIZE], size_t* len, qor_error* err) {
  Call c("qor_node_id_json", err);
  ClearLength(len);
  return c.Run([&] {
    if (Missing(node_id)) return c.BadArgument("node_id is NULL");
    if (Missing(out)) return c.BadArgument("out is NULL");
    // Kept in a named variable because the view made on the next line points into it.
    const Bytes json = qor::capi::NodeID(node_id).MarshalJSON();
    CopyText(Text(reinterpret_cast<const char*>(json.data()), json.size()), out, len);
    return c.Ok();
  });
}

qor_status qor_node_id_from_string(const char* text, size_t len,
                                   uint8_t node_id_out[QOR_NODE_ID_SIZE], qor_error* err) {
  Call c("qor_node_id_from_string", err);
  return c.Run([&] {
    if (Missing(text, len)) return c.BadArgument("text is NULL");
    if (Missing(node_id_out)) return c.BadArgument("node_id_out is NULL");
    const auto n = ids::NodeIDFromString(Text(text, len));
    if (!n) return c.Refuse(n.error());
    // Reached only after a successful parse, so a refused text leaves node_id_out unchanged;
    // qor_node_id_unmarshal_json differs in this.
    CopyOut(n->bytes, node_id_out);
    return c.Ok();
  });
}

qor_status qor_node_id_unmarshal_json(const char* json, size_t len,
                                      uint8_t node_id[QOR_NODE_ID_SIZE], qor_error* err) {
  Call c("qor_node_id_unmarshal_json", err);
  return c.Run([&] {
    if (Missing(json, len)) return c.BadArgument("json is NULL");
    if (Missing(node_id)) return c.BadArgument("node_id is NULL");
    // node_id is input as well as output. Loading the caller's value first means that an
    // UnmarshalJSON that does not set its target gives the same ID back, not an arbitrary one.
    ids::NodeID target = qor::capi::NodeID(node_id);
    const auto s = target.UnmarshalJSON(View(reinterpret_cast<const std::uint8_t*>(json), len));
    // Written back either way: a refusal may have set it to zero bytes, as the library does.
    CopyOut(target.bytes, node_id);
    if (!s) return c.Refuse(s.error());
    return c.Ok();
  });
}

qor_status qor_short_id_from_string(const char* text, size_t len,
                                    uint8_t short_id_out[QOR_SHORT_ID_SIZE], qor_error* err) {
  Call c("qor_short_id_from_string", err);
  return c.Run([&] {
    if (Missing(text, len)) return c.BadArgument("text is NULL");
    if (Missing(short_id_out)) return c.BadArgument("short_id_out is NULL");
    return ShortIDOut(c, ids::ShortFromString(Text(text, len)), short_id_out);
  });
}

qor_status qor_short_id_from_prefixed_string(const char* text, size_t len, const char* prefix,
                                             size_t prefix_len,
                                             uint8_t short_id_out[QOR_SHORT_ID_SIZE],
                                             qor_error* err) {
  Call c("qor_short_id_from_prefixed_string", err);
  return c.Run([&] {
    if (Missing(text, len)) return c.BadArgument("text is NULL");
    // An empty prefix may be NULL with prefix_len 0 and is passed on as an empty view.
    if (Missing(prefix, prefix_len)) return c.BadArgument("prefix is NULL");
    if (Missing(short_id_out)) return c.BadArgument("short_id_out is NULL");
    return ShortIDOut(c, ids::ShortFromPrefixedString(Text(text, len), Text(prefix, prefix_len)),
                      short_id_out);
  });
}

qor_status qor_to_short_id(const uint8_t* bytes, size_t len,
                           uint8_t short_id_out[QOR_SHORT_ID_SIZE], qor_error* err) {
  Call c("qor_to_short_id", err);
  return c.Run([&] {
    if (Missing(bytes, len)) return c.BadArgument("bytes is NULL");
    if (Missing(short_id_out)) return c.BadArgument("short_id_out is NULL");
    // Takes raw bytes where the two functions above take text; a length that does not fit is left
    // for the library to refuse.
    return ShortIDOut(c, ids::ToShortID(View(bytes, len)), short_id_out);
  });
}

qor_status qor_cb58_encode(const uint8_t* bytes, size_t len, char* out, size_t out_cap,
                           size_t* out_len, qor_error* err) {
  Call c("qor_cb58_encode", err);
  ClearLength(out_len);
  return c.Run([&] {
    if (Missing(bytes, len)) return c.BadArgument("bytes is NULL");
    if (Missing(out, out_cap)) return c.BadArgument("out is NULL");
    if (Missing(out_len)) return c.BadArgument("out_len is NULL");
    const auto text = qor::cb58::Encode(View(bytes, len));
    if (!text) return c.Refuse(text.error());
    // The text passes through the byte helper, which adds no NUL. Unlike the node ID strings, the
    // output ends only where *out_len says.
    return CopyResult(c, View(reinterpret_cast<const std::uint8_t*>(text->data()), text->size()),
                      reinterpret_cast<std::uint8_t*>(out), out_cap, out_len);
  });
}

qor_status qor_cb58_decode(const char* text, size_t len, uint8_t* out, size_t out_cap,
                           size_t* out_len, qor_error* err) {
  Call c("qor_cb58_decode", err);
  ClearLength(out_len);
  return c.Run([&] {
    if (Missing(text, len)) return c.BadArgument("text is NULL");
    if (Missing(out, out_cap)) return c.BadArgument("out is NULL");
    if (Missing(out_len)) return c.BadArgument("out_len is NULL");
    const auto bytes = qor::cb58::Decode(Text(text, len));
    // A refused text leaves *out_len at the 0 set before Run, whereas a buffer that is too small
    // leaves the needed length there.
    if (!bytes) return c.Refuse(bytes.error());
    return CopyResult(c, *bytes, out, out_cap, out_len);
  });
}

qor_status qor_hex_decode(const char* text, size_t len, uint8_t* out, size_t out_cap,
                          size_t* out_len, qor_error* err) {
  Call c("qor_hex_decode", err);
  ClearLength(out_len);
  return c.Run([&] {
    if (Missing(text, len)) return c.BadArgument("text is NULL");
    if (Missing(out, out_cap)) return c.BadArgument("out is NULL");
    if (Missing(out_len)) return c.BadArgument("out_len is NULL");
    const auto bytes = qor::hex::Decode(Text(text, len));
    if (!bytes) return c.Refuse(bytes.error());
    // The four digits "0aff" give 2 bytes; with out_cap 1 the call is refused as too small,
    // *out_len is 2 and `out` stays unwritten.
    return CopyResult(c, *bytes, out, out_cap, out_len);
  });
}

}  // extern "C"
