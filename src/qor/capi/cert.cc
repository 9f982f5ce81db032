// The C interface's quorum certificates, key tables, contexts and verification.
#include "qor/consensus/engine/chain/cert.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "qor/capi/boundary_internal.h"
#include "qor/capi/convert_internal.h"
#include "qor/capi/status_internal.h"
#include "qor/consensus/engine/chain/cert_codec.h"
#include "qor/consensus/engine/chain/finality.h"
#include "qor/consensus/engine/chain/key_table.h"
#include "qor/crypto/bls/bls.h"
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

// The C constants are the library's values.
constexpr bool Same(int c, int cpp) { return c == cpp; }
// Tiers cross the interface as plain numbers and are cast straight to chain::Finality below, so a
// renumbered tier would silently change its meaning. Same takes two ints so that constants of
// different types can be compared.
static_assert(Same(QOR_TIER_AMBREL, chain::Ambrel) && Same(QOR_TIER_RUSK, chain::Rusk) &&
              Same(QOR_TIER_VESK, chain::Vesk) && Same(QOR_TIER_ORRIN, chain::Orrin) &&
              Same(QOR_TIER_DALM, chain::Dalm));
static_assert(Same(QOR_QC_FINALITY, chain::QCFinality));
static_assert(QOR_QC_VERSION == chain::QuorumCertVersion);
static_assert(QOR_CERT_HEADER_WIRE_SIZE == chain::qcHeaderSize);

// The certificate a handle holds; null for none, which Verify and MarshalBinary refuse as
// ErrQCNil.
const chain::QuorumCert* Held(const qor_cert* cert) {
  // The pointer leads into the handle and owns nothing; it must not be used after qor_cert_free.
  return cert != nullptr ? &cert->qc : nullptr;
}

// A key table: `count` node IDs beside their keys, as the library takes them.
template <class Key, class F>
qor_status NewKeyTable(Call& c, const std::uint8_t* node_ids, const std::uint8_t* keys,
                       std::size_t count, std::size_t width, qor_key_table** out, F build) {
  // Checked before anything else so that *out can be cleared at once: every later failure then
  // leaves a null handle, which is harmless to free.
  if (Missing(out)) return c.BadArgument("out is NULL");
  *out = nullptr;
  // Has to come before the reserve and before the multiplications by `width`, which could
  // otherwise wrap around.
  if (Overflows(count, width)) return c.BadArgument("count is too large");
  if (Missing(node_ids, count)) return c.BadArgument("node_ids is NULL");
  // The wording fits both callers, one of which passes public keys and the other secret keys.
  if (Missing(keys, count)) return c.BadArgument("the keys are NULL");
  std::vector<std::pair<ids::NodeID, Key>> entries;
  entries.reserve(count);
  // Entry i pairs the i-th node ID with the i-th key. Duplicate IDs are not looked for here but
  // passed on in the caller's order.
  for (std::size_t i = 0; i < count; ++i) {
    entries.emplace_back(qor::capi::NodeID(node_ids + i * QOR_NODE_ID_SIZE),
                         build(ByteView(keys + i * width, width)));
  }
  // The table never starts a thread of its own; a context lends threads to a call.
  auto table = [&] {
    // The two factories take entries of different types, so the branch not chosen must be
    // discarded at compile time; an ordinary if would not compile for either kind of key.
    if constexpr (std::is_same_v<Key, Bytes>) {
      return chain::KeyTable::FromCompressed(entries);
    } else {
      // The entries are given away here and must not be used afterwards.
      return chain::KeyTable::FromKeys(std::move(entries));
    }
  }();
  // On a refusal *out is still null. Otherwise the table moves into a new handle, which the caller
  // owns and releases with qor_key_table_free.
  if (!table) return c.Refuse(table.error());
  *out = new qor_key_table{*std::move(table)};
  return c.Ok();
}

// Verify or VerifyForPolicy through `check`, with the table's keys and the context's threads.
template <class F>
qor_status Judge(Call& c, const qor_key_table* table, qor_context* ctx, F check) {
  qor::errors::Status s;
  if (table == nullptr) {
    s = check(nullptr);  // refused: ErrQCNil, else ErrQCVerifierNil
  } else if (ctx == nullptr) {
    // Without a context the table itself acts as the verifier.
    s = check(&table->table);
  } else {
    // This adapter borrows the table and the context's workers and exists only in this branch, so
    // `check` has to run inside it and must not keep the pointer.
    const chain::KeyTableOnWorkers on(table->table, &ctx->workers);
    s = check(&on);
  }
  // The verdict is the status itself: QOR_OK means that the certificate was accepted. qor_verify,
  // in contrast, reports through a separate flag.
  if (!s) return c.Refuse(s.error());
  return c.Ok();
}

}  // namespace

extern "C" {

qor_status qor_cert_unmarshal(const uint8_t* wire, size_t wire_len, qor_cert** out,
                              qor_error* err) {
  Call c("qor_cert_unmarshal", err);
  return c.Run([&] {
    if (Missing(out)) return c.BadArgument("out is NULL");
    *out = nullptr;
    // A NULL wire of length 0 is passed on as an empty view, for the decoder to judge.
    if (Missing(wire, wire_len)) return c.BadArgument("wire is NULL");
    auto qc = chain::UnmarshalBinary(ByteView(wire, wire_len));
    if (!qc) return c.Refuse(qc.error());
    *out = new qor_cert{*std::move(qc)};
    return c.Ok();
  });
}

// The header values are stored as given: an unknown type or tier is not refused here, and judging
// it is left to later calls. The certificate starts without votes, which qor_cert_add_vote
// appends.
qor_status qor_cert_new(const qor_cert_header* header, qor_cert** out, qor_error* err) {
  Call c("qor_cert_new", err);
  return c.Run([&] {
    if (Missing(out)) return c.BadArgument("out is NULL");
    *out = nullptr;
    if (Missing(header)) return c.BadArgument("header is NULL");
    *out = new qor_cert{chain::QuorumCert{
        .Version = header->version,
        .Type = chain::QCType{header->qc_type},
        .Tier = chain::Finality{header->tier},
        .Position = qor::capi::Position(header->position),
        .Threshold = header->threshold,
        .Votes = {},
    }};
    return c.Ok();
  });
}

qor_status qor_cert_add_vote(qor_cert* cert, const uint8_t node_id[QOR_NODE_ID_SIZE], bool accept,
                             const uint8_t* signature, size_t signature_len, qor_error* err) {
  Call c("qor_cert_add_vote", err);
  return c.Run([&] {
    if (Missing(cert)) return c.BadArgument("cert is NULL");
    if (Missing(node_id)) return c.BadArgument("node_id is NULL");
    // An empty signature may be NULL; the range copied below is then empty.
    if (Missing(signature, signature_len)) return c.BadArgument("signature is NULL");
    // Votes are kept in the order of the calls, with no test for duplicates or for the signature's
    // length. The signature is copied, so the caller may reuse its buffer. Growing the vector may
    // move the votes, so a signature pointer obtained earlier from qor_cert_get_vote should be
    // fetched again.
    cert->qc.Votes.push_back({
        .NodeID = qor::capi::NodeID(node_id),
        .Accept = accept,
        .Signature = Bytes(signature, signature + signature_len),
    });
    return c.Ok();
  });
}

// NULL is accepted, since delete ignores it. Signature pointers handed out by qor_cert_get_vote
// end with the certificate.
void qor_cert_free(qor_cert* cert) { delete cert; }

qor_status qor_cert_get_header(const qor_cert* cert, qor_cert_header* out, qor_error* err) {
  Call c("qor_cert_get_header", err);
  return c.Run([&] {
    if (Missing(cert)) return c.BadArgument("cert is NULL");
    if (Missing(out)) return c.BadArgument("out is NULL");
    *out = qor_cert_header{
        .version = cert->qc.Version,
        .qc_type = cert->qc.Type,
        .tier = cert->qc.Tier,
        .threshold = cert->qc.Threshold,
        .position = qor::capi::PositionOut(cert->qc.Position),
    };
    return c.Ok();
  });
}

// A NULL certificate counts as having no votes, so a loop from 0 up to this count simply does
// nothing.
size_t qor_cert_vote_count(const qor_cert* cert) {
  return cert != nullptr ? cert->qc.Votes.size() : 0;
}

qor_status qor_cert_get_vote(const qor_cert* cert, size_t index, qor_vote* out, qor_error* err) {
  Call c("qor_cert_get_vote", err);
  return c.Run([&] {
    if (Missing(cert)) return c.BadArgument("cert is NULL");
    if (Missing(out)) return c.BadArgument("out is NULL");
    // Indexes start at 0: with 3 votes, 2 is the last good one, and 3 is refused with "index 3 is
    // beyond the last of 3 votes" after the function's name.
    if (index >= cert->qc.Votes.size()) {
      return c.BadArgument(qor::errors::Errorf("index %d is beyond the last of %d votes", index,
                                               cert->qc.Votes.size())
                               .Text());
    }
    const chain::SignedVote& v = cert->qc.Votes[index];
    *out = qor_vote{};
    std::copy(v.NodeID.bytes.begin(), v.NodeID.bytes.end(), out->node_id);
    out->accept = v.Accept;
    // The node ID is copied, but the signature is lent: the pointer leads into the certificate's
    // own storage, so the caller must not free it. For an empty signature only the length counts.
    out->signature = v.Signature.data();
    out->signature_len = v.Signature.size();
    return c.Ok();
  });
}

qor_status qor_cert_marshal(const qor_cert* cert, uint8_t* out, size_t out_cap, size_t* out_len,
                            qor_error* err) {
  Call c("qor_cert_marshal", err);
  ClearLength(out_len);
  return c.Run([&] {
    if (Missing(out, out_cap)) return c.BadArgument("out is NULL");
    if (Missing(out_len)) return c.BadArgument("out_len is NULL");
    // cert has no NULL check above because Held passes a null on, so the caller gets the library's
    // refusal and not a bad-argument status.
    const auto wire = chain::MarshalBinary(Held(cert));
    if (!wire) return c.Refuse(wire.error());
    *out_len = wire->size();
    // *out_len already holds the needed size, so a first call with out_cap 0 can ask for it and a
    // second fetch the bytes. Adding a vote between the two calls can make that size out of date.
    if (out_cap < wire->size()) return c.TooSmall(wire->size(), out_cap);
    std::copy(wire->begin(), wire->end(), out);
    return c.Ok();
  });
}

qor_status qor_key_table_from_compressed(const uint8_t* node_ids, const uint8_t* public_keys,
                                         size_t count, qor_key_table** out, qor_error* err) {
  Call c("qor_key_table_from_compressed", err);
  return c.Run([&] {
    // The keys are only copied here, not decoded; choosing Bytes as the key type leads NewKeyTable
    // to FromCompressed.
    return NewKeyTable<Bytes>(c, node_ids, public_keys, count, QOR_PUBLIC_KEY_SIZE, out,
                              [](ByteView key) { return Bytes(key.begin(), key.end()); });
  });
}

// Each secret key is turned into its public key while the entries are filled, so the table is
// built from public keys alone, through FromKeys.
qor_status qor_key_table_from_secret_keys(const uint8_t* node_ids, const uint8_t* secret_keys,
                                          size_t count, qor_key_table** out, qor_error* err) {
  Call c("qor_key_table_from_secret_keys", err);
  return c.Run([&] {
    // A secret key that does not decode is absent, and so is its public key.
    return NewKeyTable<bls::PublicKey>(
        c, node_ids, secret_keys, count, QOR_SECRET_KEY_SIZE, out, [](ByteView sk) {
          return bls::PublicFromSecretKey(bls::SecretKeyFromBytes(sk).value_or(bls::SecretKey{}));
        });
  });
}

// Verification borrows the table without copying it, so free it only after the last call using it
// has returned.
void qor_key_table_free(qor_key_table* table) { delete table; }

qor_status qor_context_new(unsigned threads, qor_context** out, qor_error* err) {
  Call c("qor_context_new", err);
  return c.Run([&] {
    // *out is cleared before the context is constructed. If the constructor throws, Run turns that
    // into a status and the caller holds null, not a stale pointer.
    if (Missing(out)) return c.BadArgument("out is NULL");
    *out = nullptr;
    *out = new qor_context(threads);
    return c.Ok();
  });
}

// A context is lent to calls in the same way as a table and must outlive each of them.
void qor_context_free(qor_context* ctx) { delete ctx; }

qor_status qor_cert_verify(const qor_cert* cert, const qor_key_table* table, uint64_t epoch_height,
                           qor_context* ctx, qor_error* err) {
  Call c("qor_cert_verify", err);
  return c.Run([&] {
    // Judge picks the verifier and the lambda adds the rest. A NULL certificate or table therefore
    // ends in the library's refusal, not in a bad argument.
    return Judge(c, table, ctx, [&](const chain::VoteVerifier* v) {
      return chain::Verify(Held(cert), v, epoch_height);
    });
  });
}

qor_status qor_cert_verify_for_policy(const qor_cert* cert, const qor_key_table* table,
                                      uint64_t epoch_height, uint32_t required_threshold,
                                      uint8_t accepted_tier, qor_context* ctx, qor_error* err) {
  Call c("qor_cert_verify_for_policy", err);
  return c.Run([&] {
    // Takes the same path as qor_cert_verify with two further demands, the threshold and the tier;
    // the tier is cast without a range check.
    return Judge(c, table, ctx, [&](const chain::VoteVerifier* v) {
      return chain::VerifyForPolicy(Held(cert), v, epoch_height, required_threshold,
                                    chain::Finality{accepted_tier});
    });
  });
}

qor_status qor_cert_verify_many(const qor_cert* const* certs, size_t count,
                                const qor_key_table* table, uint64_t epoch_height,
                                uint32_t required_threshold, uint8_t accepted_tier,
                                qor_context* ctx, qor_status* statuses, qor_error* const* errors,
                                qor_error* err) {
  Call c("qor_cert_verify_many", err);
  return c.Run([&] {
    // certs, statuses and errors each hold `count` items.
    if (Overflows(count, std::max(sizeof(const qor_cert*), sizeof(qor_status))))
      return c.BadArgument("count is too large");
    if (Missing(certs, count)) return c.BadArgument("certs is NULL");
    if (Missing(statuses, count)) return c.BadArgument("statuses is NULL");
    // `errors` and its items may be null, but none may be `err`. If errors[1] were `err`, the
    // refusal of certificate 1 would be stored there and then overwritten by the final c.Ok(). The
    // loop is skipped when either pointer is null, as no clash is possible then.
    for (std::size_t i = 0; errors != nullptr && err != nullptr && i < count; ++i) {
      if (errors[i] == err)
        return c.BadArgument(qor::errors::Errorf("errors[%d] is err", i).Text());
    }
    std::vector<const chain::QuorumCert*> held(count);
    // A NULL certificate keeps its place as a null entry, so index i means the same certificate in
    // certs, held, verdicts and statuses.
    for (std::size_t i = 0; i < count; ++i) held[i] = Held(certs[i]);
    const chain::Finality tier{accepted_tier};
    std::vector<qor::errors::Status> verdicts;
    // Both branches must give one verdict for each certificate, in the order of `held`, because
    // the last loop reads verdicts[i] for every i below count.
    if (table != nullptr) {
      verdicts = chain::VerifyManyForPolicy(held, table->table, epoch_height, required_threshold,
                                            tier, qor::capi::WorkersOf(ctx));
    } else {
      // No table: each certificate alone is refused as VerifyForPolicy refuses it.
      for (const chain::QuorumCert* qc : held) {
        verdicts.push_back(
            chain::VerifyForPolicy(qc, nullptr, epoch_height, required_threshold, tier));
      }
    }
    for (std::size_t i = 0; i < count; ++i) {
      // A separate Call for each certificate sends its status and text to its own holder and
      // leaves `err` to the call as a whole.
      Call one("qor_cert_verify_many", errors != nullptr ? errors[i] : nullptr);
      statuses[i] = verdicts[i] ? one.Ok() : one.Refuse(verdicts[i].error());
    }
    // QOR_OK here means only that the verdicts were delivered, even if all certificates were
    // refused; the caller has to read `statuses`. After any other result from this function, their
    // contents are not to be relied on.
    return c.Ok();
  });
}

}  // extern "C"
