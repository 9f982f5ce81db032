/*
 * Answers named operations by calling the qor C interface and turning what it returns into rows.
 * RunThroughC checks the request, finds the name in kEntries and runs that body, which unpacks the
 * row's hex and numbers, makes its qor_ calls and packs the output again. Three outcomes must stay
 * apart: an output row, a refusal row holding error text and sentinel name, and a plain error for
 * malformed requests or failures of the interface. The helper templates own the error holder and
 * the output buffers, so most bodies come down to a lambda around one call. Certificates and key
 * tables made along the way belong to smart pointers, so an early return frees them.
 */
#include "pellar/cases/c_ops.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "pellar/cases/ops.h"
#include "pellar/cases/request.h"
#include "qor/hex/hex.h"
#include "qor/qor.h"

namespace pellar::cases {

namespace {

using qor::Bytes;
using qor::errors::Error;
using qor::errors::Result;
using qor::hex::Encode;

// One deleter serves three handle types, because overload resolution picks the matching free
// function from the pointer type. A unique_ptr skips its deleter when it holds null, so a handle
// that a failed call left null needs no check of its own.
struct Free {
  void operator()(qor_error* p) const { qor_error_free(p); }
  void operator()(qor_cert* p) const { qor_cert_free(p); }
  void operator()(qor_key_table* p) const { qor_key_table_free(p); }
};
using CertPtr = std::unique_ptr<qor_cert, Free>;
using KeyTablePtr = std::unique_ptr<qor_key_table, Free>;

// The error holder of one request's calls, and how a call's status becomes the answer.
class Holder {
 public:
  // A constructor cannot return a Result, so a failed allocation is thrown. After construction
  // err_ is non-null, and get() and Refusal rely on that.
  Holder() : err_(qor_error_new()) {
    if (err_ == nullptr) throw std::bad_alloc();
  }
  // Const, yet it hands out a mutable pointer: the bodies keep their Holder const while the qor_
  // calls still write their errors through it.
  qor_error* get() const { return err_.get(); }

  // The refusal of the library, or an error for a failure of the interface itself.
  Result<Row> Refusal(qor_status status) const {
    // The text is whatever the holder contains now, while the name depends on the status alone.
    // Bodies therefore stop at the first status that is not QOR_OK, so that text and status
    // describe the same call.
    std::size_t len = 0;
    const char* text = qor_error_text(err_.get(), &len);
    const char* name = qor_status_name(status);
    // Statuses below QOR_ERR_PLAIN, and those without a name, are not refusals by the library.
    // They become an error, so they cannot be mistaken for an answer to the request.
    if (status < QOR_ERR_PLAIN || name == nullptr) {
      return std::unexpected(Error::Plain("qor.h answered status " + std::to_string(status) + ": " +
                                          std::string(text, len)));
    }
    // A refusal is a successful Result: the caller gets a row with the error and sentinel keys,
    // and has_value() is true.
    return Row{{std::string(kErrorKey), std::string(text, len)},
               {std::string(kSentinelKey), std::string(name)}};
  }

 private:
  std::unique_ptr<qor_error, Free> err_;
};

// N is deduced from the array itself, so the encoded length cannot disagree with the field. A
// plain pointer would not compile here.
template <std::size_t N>
std::string Hex(const std::uint8_t (&b)[N]) {
  return Encode(qor::ByteView(b, N));
}

Row Ok() { return Row{{"ok", true}}; }

// A result of variable length: asked with no buffer to learn its length, then into one of that
// length (and `extra` bytes for a NUL).
template <class F>
qor_status Sized(const Holder& h, Bytes& out, std::size_t extra, F call) {
  // The first call passes a null buffer of capacity 0 and expects QOR_ERR_BUFFER_TOO_SMALL with
  // the length in len. Any other status is final and is returned with `out` still empty; that
  // covers refusals as well as a QOR_OK that needed no room.
  std::size_t len = 0;
  qor_status s = call(nullptr, 0, &len, h.get());
  if (s != QOR_ERR_BUFFER_TOO_SMALL) return s;
  // For a text of 10 characters with extra 1, the buffer is 11 bytes for the second call and is
  // then cut back to 10, which drops the NUL. The cut happens whatever the second status is, so
  // callers must test the status before they use `out`.
  out.resize(len + extra);
  s = call(out.data(), out.size(), &len, h.get());
  out.resize(len);
  return s;
}

// Builds the C struct from the same keys that PutPosition writes. The two lists must stay in step,
// because a row decoded by UnmarshalBinary can be given back to MarshalBinary.
qor_vote_position Position(const In& in) {
  qor_vote_position p{};
  // The copy takes its length from the input, so it relies on the ID being QOR_ID_SIZE bytes long.
  // Since p starts zeroed, a field that is not written stays zero.
  const auto id = [&](std::string_view key, std::uint8_t(&out)[QOR_ID_SIZE]) {
    const Bytes b = in.H(key);
    std::copy(b.begin(), b.end(), out);
  };
  id("chain_id", p.chain_id);
  p.height = in.U("height");
  p.round = static_cast<std::uint32_t>(in.U("round"));
  id("block_id", p.block_id);
  id("parent_id", p.parent_id);
  id("canonical_id", p.canonical_id);
  id("parent_canonical_id", p.parent_canonical_id);
  id("execution_state_root", p.execution_state_root);
  id("payload_root", p.payload_root);
  id("validator_set_root", p.validator_set_root);
  return p;
}

// Adds to a row the caller has already begun. The integers are widened to 64 bits, and the braces
// make the compiler reject a conversion that could lose bits.
void PutPosition(Row& out, const qor_vote_position& p) {
  out["chain_id"] = Hex(p.chain_id);
  out["height"] = std::uint64_t{p.height};
  out["round"] = std::uint64_t{p.round};
  out["block_id"] = Hex(p.block_id);
  out["parent_id"] = Hex(p.parent_id);
  out["canonical_id"] = Hex(p.canonical_id);
  out["parent_canonical_id"] = Hex(p.parent_canonical_id);
  out["execution_state_root"] = Hex(p.execution_state_root);
  out["payload_root"] = Hex(p.payload_root);
  out["validator_set_root"] = Hex(p.validator_set_root);
}

// A body whose one call fills a fixed-size array named `key` from one input.
template <std::size_t N, class F>
Result<Row> FixedOut(std::string_view key, F call) {
  const Holder h;
  // Left uninitialised on purpose: it is encoded only after QOR_OK, when the call has filled it. A
  // body whose call also reads the array must set it inside the lambda first, as
  // NodeIDUnmarshalJSON does.
  std::uint8_t out[N];
  const qor_status s = call(out, h.get());
  if (s != QOR_OK) return h.Refusal(s);
  return Row{{std::string(key), Hex(out)}};
}

// The variable-length counterpart of FixedOut. A nonzero `extra` has a second meaning here: it
// marks the result as text, which goes into the row as it stands, while a result with extra 0 is
// hex-encoded. The lambda may run twice, once for the length and once for the data, so it must not
// change what it captures.
template <class F>
Result<Row> BytesOut(std::string_view key, std::size_t extra, F call) {
  const Holder h;
  Bytes out;
  const qor_status s = Sized(h, out, extra, call);
  if (s != QOR_OK) return h.Refusal(s);
  if (extra != 0) return Row{{std::string(key), std::string(out.begin(), out.end())}};
  return Row{{std::string(key), Encode(out)}};
}

// For operations whose success carries no data. `h` must be the holder that was passed to the call
// that gave `s`, or the refusal would carry unrelated text.
Result<Row> Verdict(const Holder& h, qor_status s) {
  if (s != QOR_OK) return h.Refusal(s);
  return Ok();
}

// ---- The operations ------------------------------------------------------------------------

Result<Row> VoteMessage(const In& in) {
  const qor_vote_position p = Position(in);
  return FixedOut<QOR_VOTE_MESSAGE_SIZE>("message", [&](std::uint8_t* out, qor_error* err) {
    return qor_vote_message(&p, in.B("accept"), out, err);
  });
}

Result<Row> SecretKeyFromSeed(const In& in) {
  const Bytes seed = in.H("seed");
  return FixedOut<QOR_SECRET_KEY_SIZE>("sk", [&](std::uint8_t* out, qor_error* err) {
    return qor_secret_key_from_seed(seed.data(), seed.size(), out, err);
  });
}

Result<Row> SecretKeyFromBytes(const In& in) {
  const Bytes b = in.H("bytes");
  return FixedOut<QOR_SECRET_KEY_SIZE>("sk", [&](std::uint8_t* out, qor_error* err) {
    return qor_secret_key_from_bytes(b.data(), b.size(), out, err);
  });
}

// The secret key the request's "sk" holds, checked as qor_secret_key_from_bytes checks it.
qor_status SecretKey(const In& in, std::uint8_t (&sk)[QOR_SECRET_KEY_SIZE], qor_error* err) {
  const Bytes b = in.H("sk");
  return qor_secret_key_from_bytes(b.data(), b.size(), sk, err);
}

// The key is loaded inside the lambda so that both calls share one error holder. A bad "sk" is
// thus refused with the text and status of the key check, and the second call is not made.
Result<Row> PublicKey(const In& in) {
  return FixedOut<QOR_PUBLIC_KEY_SIZE>("pk", [&](std::uint8_t* out, qor_error* err) {
    std::uint8_t sk[QOR_SECRET_KEY_SIZE];
    const qor_status s = SecretKey(in, sk, err);
    return s != QOR_OK ? s : qor_public_key_from_secret_key(sk, out, err);
  });
}

Result<Row> Sign(const In& in) {
  const Bytes msg = in.H("message");
  return FixedOut<QOR_SIGNATURE_SIZE>("sig", [&](std::uint8_t* out, qor_error* err) {
    std::uint8_t sk[QOR_SECRET_KEY_SIZE];
    const qor_status s = SecretKey(in, sk, err);
    return s != QOR_OK ? s : qor_sign(sk, msg.data(), msg.size(), out, err);
  });
}

Result<Row> Verify(const In& in) {
  const Bytes msg = in.H("message"), pk = in.H("pk"), sig = in.H("sig");
  // A key or signature of another length cannot decode, and never verifies.
  bool valid = false;
  // qor_verify gets bare pointers for the key and the signature, without lengths, so the sizes
  // have to be compared before the call. A key one byte short gives {"valid": false}, an ordinary
  // answer and not a refusal.
  if (pk.size() == QOR_PUBLIC_KEY_SIZE && sig.size() == QOR_SIGNATURE_SIZE) {
    const Holder h;
    const qor_status s = qor_verify(pk.data(), sig.data(), msg.data(), msg.size(), &valid, h.get());
    if (s != QOR_OK) return h.Refusal(s);
  }
  return Row{{"valid", valid}};
}

Result<Row> PublicKeyFromBytes(const In& in) {
  const Bytes b = in.H("bytes");
  return FixedOut<QOR_PUBLIC_KEY_SIZE>("pk", [&](std::uint8_t* out, qor_error* err) {
    return qor_public_key_from_bytes(b.data(), b.size(), out, err);
  });
}

Result<Row> SignatureFromBytes(const In& in) {
  const Bytes b = in.H("bytes");
  return FixedOut<QOR_SIGNATURE_SIZE>("sig", [&](std::uint8_t* out, qor_error* err) {
    return qor_signature_from_bytes(b.data(), b.size(), out, err);
  });
}

Result<Row> BatchVerify(const In& in) {
  const Bytes msg = in.H("message"), pks = in.H("pks"), sigs = in.H("sigs");
  // The interface takes one count for both arrays, so the two numbers must agree before it is
  // called. Two keys with three signatures end here as a malformed request, without a qor_ call.
  const std::size_t count = pks.size() / QOR_PUBLIC_KEY_SIZE;
  if (count != sigs.size() / QOR_SIGNATURE_SIZE)
    return std::unexpected(Malformed("pks and sigs differ in number"));
  const Holder h;
  std::size_t first = 0;
  const qor_status s = qor_batch_verify(msg.data(), msg.size(), pks.data(), sigs.data(), count,
                                        nullptr, &first, h.get());
  if (s != QOR_OK) return h.Refusal(s);
  return Row{{"first_invalid", std::uint64_t{first}}};
}

Result<Row> NodeIDString(const In& in) {
  const Bytes node = in.H("node_id");
  const Holder h;
  char text[QOR_NODE_ID_STRING_SIZE], json[QOR_NODE_ID_JSON_SIZE];
  std::size_t text_len = 0, json_len = 0;
  // The JSON form is asked for only if the text form succeeded, so the shared holder still
  // describes the failing call when Refusal reads it. The strings are built from the returned
  // lengths and do not depend on a terminator.
  qor_status s = qor_node_id_string(node.data(), text, &text_len, h.get());
  if (s == QOR_OK) s = qor_node_id_json(node.data(), json, &json_len, h.get());
  if (s != QOR_OK) return h.Refusal(s);
  return Row{{"text", std::string(text, text_len)}, {"json", std::string(json, json_len)}};
}

Result<Row> NodeIDFromString(const In& in) {
  const std::string& text = in.T("text");
  return FixedOut<QOR_NODE_ID_SIZE>("node_id", [&](std::uint8_t* out, qor_error* err) {
    return qor_node_id_from_string(text.data(), text.size(), out, err);
  });
}

Result<Row> NodeIDUnmarshalJSON(const In& in) {
  const std::string& json = in.T("json");
  const Bytes target = in.H("target");
  return FixedOut<QOR_NODE_ID_SIZE>("node_id", [&](std::uint8_t* out, qor_error* err) {
    // Here the output array is an input too: it starts as the caller's target, so bytes the call
    // leaves alone keep the target's value. Without this copy they would be uninitialised memory.
    std::copy(target.begin(), target.end(), out);
    return qor_node_id_unmarshal_json(json.data(), json.size(), out, err);
  });
}

Result<Row> ShortIDFromString(const In& in) {
  const std::string& text = in.T("text");
  return FixedOut<QOR_SHORT_ID_SIZE>("short_id", [&](std::uint8_t* out, qor_error* err) {
    return qor_short_id_from_string(text.data(), text.size(), out, err);
  });
}

Result<Row> ShortIDFromPrefixedString(const In& in) {
  const std::string &text = in.T("text"), &prefix = in.T("prefix");
  return FixedOut<QOR_SHORT_ID_SIZE>("short_id", [&](std::uint8_t* out, qor_error* err) {
    return qor_short_id_from_prefixed_string(text.data(), text.size(), prefix.data(), prefix.size(),
                                             out, err);
  });
}

Result<Row> ToShortID(const In& in) {
  const Bytes b = in.H("bytes");
  return FixedOut<QOR_SHORT_ID_SIZE>("short_id", [&](std::uint8_t* out, qor_error* err) {
    return qor_to_short_id(b.data(), b.size(), out, err);
  });
}

// Extra 1 makes room for the terminator of a C string and has BytesOut return the characters
// unencoded. The cast is needed because the shared buffer holds bytes while this call writes char.
Result<Row> Cb58Encode(const In& in) {
  const Bytes b = in.H("bytes");
  return BytesOut(
      "text", 1, [&](std::uint8_t* out, std::size_t cap, std::size_t* len, qor_error* err) {
        return qor_cb58_encode(b.data(), b.size(), reinterpret_cast<char*>(out), cap, len, err);
      });
}

// The reverse direction: the input is text and the output is raw bytes, so extra is 0 and the row
// holds their hex.
Result<Row> Cb58Decode(const In& in) {
  const std::string& text = in.T("text");
  return BytesOut("bytes", 0,
                  [&](std::uint8_t* out, std::size_t cap, std::size_t* len, qor_error* err) {
                    return qor_cb58_decode(text.data(), text.size(), out, cap, len, err);
                  });
}

Result<Row> HexDecode(const In& in) {
  const std::string& text = in.T("text");
  return BytesOut("bytes", 0,
                  [&](std::uint8_t* out, std::size_t cap, std::size_t* len, qor_error* err) {
                    return qor_hex_decode(text.data(), text.size(), out, cap, len, err);
                  });
}

// One vote record of the "votes" input: node ID, accept byte, 4-byte length, signature.
struct Record {
  // node_id and sig point into the buffer given to Records and own nothing. That buffer must
  // outlive the records and must not be resized while they are in use.
  const std::uint8_t* node_id;
  bool accept;
  const std::uint8_t* sig;
  std::size_t sig_len;
};

// Splits the packed votes into records, and succeeds only if the records use up the buffer exactly
// and their number equals vote_count. An empty buffer is valid and gives no records, so vote_count
// must then be 0.
Result<std::vector<Record>> Records(const Bytes& votes, std::uint64_t vote_count) {
  std::vector<Record> out;
  std::size_t at = 0;
  while (at < votes.size()) {
    const std::size_t left = votes.size() - at;
    // A record's fixed part is 20 + 1 + 4 = 25 bytes. The size test comes first because votes[at +
    // 20] may lie past the end when fewer remain. An accept byte other than 0 or 1 also stops the
    // scan.
    if (left < 25 || votes[at + 20] > 1) break;
    std::size_t len = 0;
    // The length is big-endian: bytes 00 00 01 02 give 258.
    for (std::size_t i = 21; i < 25; ++i) len = len << 8 | votes[at + i];
    // left is at least 25 by now, so the subtraction cannot wrap. Comparing this way also avoids
    // adding an arbitrary len to an offset.
    if (len > left - 25) break;
    out.push_back({votes.data() + at, votes[at + 20] == 1, votes.data() + at + 25, len});
    // With a signature of 96 bytes the step is 121, which lands on the next record's node ID or
    // exactly on the end.
    at += 25 + len;
  }
  // Both breaks happen while `at` is still below the size, so this one test catches a short
  // header, a bad accept byte and an overlong signature alike.
  if (at != votes.size())
    return std::unexpected(Malformed("votes is not a sequence of whole vote records"));
  if (out.size() != vote_count)
    return std::unexpected(Malformed("vote_count is not the number of records in votes"));
  return out;
}

Result<Row> MarshalBinary(const In& in) {
  // Must stay alive until the votes have been added, since the records point into it.
  const Bytes votes = in.H("votes");
  const auto records = Records(votes, in.U("vote_count"));
  if (!records) return std::unexpected(records.error());
  const qor_cert_header header{
      .version = static_cast<std::uint16_t>(in.U("version")),
      .qc_type = static_cast<std::uint8_t>(in.U("qc_type")),
      .tier = static_cast<std::uint8_t>(in.U("tier")),
      .threshold = static_cast<std::uint32_t>(in.U("threshold")),
      .position = Position(in),
  };
  const Holder h;
  qor_cert* made = nullptr;
  qor_status s = qor_cert_new(&header, &made, h.get());
  // Takes ownership before the status is looked at, so the certificate is freed on each return
  // path below.
  const CertPtr cert(made);
  // The s == QOR_OK condition does two jobs: it keeps the loop from using a certificate that was
  // never made, and it stops at the first refused vote so that its error is the one reported.
  for (std::size_t i = 0; s == QOR_OK && i < records->size(); ++i) {
    const Record& r = (*records)[i];
    s = qor_cert_add_vote(cert.get(), r.node_id, r.accept, r.sig, r.sig_len, h.get());
  }
  if (s != QOR_OK) return h.Refusal(s);
  // BytesOut brings its own Holder for the marshal calls; `h` is finished once the votes are in.
  return BytesOut("wire", 0,
                  [&](std::uint8_t* out, std::size_t cap, std::size_t* len, qor_error* err) {
                    return qor_cert_marshal(cert.get(), out, cap, len, err);
                  });
}

Result<Row> UnmarshalBinary(const In& in) {
  const Bytes wire = in.H("wire");
  const Holder h;
  qor_cert* decoded = nullptr;
  qor_status s = qor_cert_unmarshal(wire.data(), wire.size(), &decoded, h.get());
  const CertPtr cert(decoded);
  // Zeroed so that it has a defined value even when decoding fails and the header is never read.
  qor_cert_header header{};
  if (s == QOR_OK) s = qor_cert_get_header(cert.get(), &header, h.get());
  Bytes votes;
  // Writes the votes back in the layout that Records parses, so "votes" and "vote_count" of this
  // answer are valid input for MarshalBinary.
  for (std::size_t i = 0; s == QOR_OK && i < qor_cert_vote_count(cert.get()); ++i) {
    qor_vote v{};
    s = qor_cert_get_vote(cert.get(), i, &v, h.get());
    votes.insert(votes.end(), v.node_id, v.node_id + QOR_NODE_ID_SIZE);
    votes.push_back(v.accept ? 1 : 0);
    // Shifts of 24, 16, 8 and 0 put the high byte first: a length of 96 is written as 00 00 00 60.
    for (int shift = 24; shift >= 0; shift -= 8)
      votes.push_back(static_cast<std::uint8_t>(v.signature_len >> shift));
    votes.insert(votes.end(), v.signature, v.signature + v.signature_len);
  }
  // One test covers the decoding, the header and the votes, because each later step runs only
  // while s is still QOR_OK.
  if (s != QOR_OK) return h.Refusal(s);
  Row out{{"version", std::uint64_t{header.version}},
          {"qc_type", std::uint64_t{header.qc_type}},
          {"tier", std::uint64_t{header.tier}},
          {"threshold", std::uint64_t{header.threshold}},
          {"vote_count", std::uint64_t{qor_cert_vote_count(cert.get())}},
          {"votes", Encode(votes)}};
  PutPosition(out, header.position);
  return out;
}

// The committee of "nodes" and "pubkeys" as a key table; `table` is left null on a refusal.
Result<qor_status> Committee(const In& in, const Holder& h, KeyTablePtr& table) {
  const Bytes nodes = in.H("nodes"), pubkeys = in.H("pubkeys");
  const std::size_t count = nodes.size() / QOR_NODE_ID_SIZE;
  if (count != pubkeys.size() / QOR_PUBLIC_KEY_SIZE)
    return std::unexpected(Malformed("nodes and pubkeys differ in number"));
  qor_key_table* made = nullptr;
  const qor_status s =
      qor_key_table_from_compressed(nodes.data(), pubkeys.data(), count, &made, h.get());
  table.reset(made);
  return s;
}

Result<Row> KeyTable(const In& in) {
  const Holder h;
  // The table exists only to learn whether the committee is accepted; it is freed on return, and
  // the answer is the verdict.
  KeyTablePtr table;
  const auto s = Committee(in, h, table);
  if (!s) return std::unexpected(s.error());
  return Verdict(h, *s);
}

Result<Row> KeyTableFromSecretKeys(const In& in) {
  const Bytes nodes = in.H("nodes"), sks = in.H("sks");
  const std::size_t count = nodes.size() / QOR_NODE_ID_SIZE;
  if (count != sks.size() / QOR_SECRET_KEY_SIZE)
    return std::unexpected(Malformed("nodes and sks differ in number"));
  const Holder h;
  qor_key_table* made = nullptr;
  const qor_status s =
      qor_key_table_from_secret_keys(nodes.data(), sks.data(), count, &made, h.get());
  // Freed at once, since the answer needs only the status. The error text sits in `h`, so Verdict
  // can still read it afterwards.
  qor_key_table_free(made);
  return Verdict(h, s);
}

// Decodes the certificate, builds the committee's key table and judges it with `check`.
template <class F>
Result<Row> JudgeCert(const In& in, F check) {
  const Bytes wire = in.H("wire");
  const Holder h;
  qor_cert* decoded = nullptr;
  const qor_status s = qor_cert_unmarshal(wire.data(), wire.size(), &decoded, h.get());
  const CertPtr cert(decoded);
  // The certificate is judged before the committee is read, so when both are bad the certificate's
  // refusal is the answer.
  if (s != QOR_OK) return h.Refusal(s);
  KeyTablePtr table;
  const auto built = Committee(in, h, table);
  if (!built) return std::unexpected(built.error());
  if (*built != QOR_OK) return h.Refusal(*built);
  // `check` borrows both handles for the duration of the call. Verdict turns its status into a row
  // before the smart pointers release them.
  return Verdict(h, check(cert.get(), table.get(), h.get()));
}

Result<Row> CertVerify(const In& in) {
  return JudgeCert(in, [](const qor_cert* cert, const qor_key_table* table, qor_error* err) {
    return qor_cert_verify(cert, table, 0, nullptr, err);
  });
}

Result<Row> CertVerifyForPolicy(const In& in) {
  // Read up front and captured by reference, which works because JudgeCert calls the lambda before
  // it returns.
  const auto required = static_cast<std::uint32_t>(in.U("required_threshold"));
  const auto tier = static_cast<std::uint8_t>(in.U("accepted_tier"));
  return JudgeCert(in, [&](const qor_cert* cert, const qor_key_table* table, qor_error* err) {
    return qor_cert_verify_for_policy(cert, table, 0, required, tier, nullptr, err);
  });
}

// A chain security profile whose name and lists point into `held`.
struct HeldProfile {
  std::string name;
  Bytes backends, formats;
  qor_chain_security_profile profile{};
};

void Profile(const In& in, HeldProfile& held) {
  const auto u8 = [&](std::string_view key) { return static_cast<std::uint8_t>(in.U(key)); };
  // The owned copies must be assigned before data() and size() are taken below, since assigning
  // them later could move their storage.
  held.name = in.T("profile_name");
  held.backends = in.H("allowed_proof_backends");
  held.formats = in.H("allowed_proof_formats");
  qor_chain_security_profile& p = held.profile;
  p.profile_id = static_cast<std::uint32_t>(in.U("profile_id"));
  p.profile_name = held.name.data();
  p.profile_name_len = held.name.size();
  p.hash_suite_id = u8("hash_suite_id");
  p.identity_scheme_id = u8("identity_scheme_id");
  p.finality_scheme_id = u8("finality_scheme_id");
  p.high_value_scheme_id = u8("high_value_scheme_id");
  p.proof_policy_id = u8("proof_policy_id");
  p.allowed_proof_backends = held.backends.data();
  p.allowed_proof_backends_len = held.backends.size();
  p.allowed_proof_formats = held.formats.data();
  p.allowed_proof_formats_len = held.formats.size();
  p.min_soundness_bits = static_cast<std::uint16_t>(in.U("min_soundness_bits"));
  p.min_hash_output_bits = static_cast<std::uint16_t>(in.U("min_hash_output_bits"));
  p.require_transparent = in.B("require_transparent");
  p.forbid_pairings = in.B("forbid_pairings");
  p.forbid_kzg = in.B("forbid_kzg");
  p.forbid_trusted_setup = in.B("forbid_trusted_setup");
  p.forbid_classical_snarks = in.B("forbid_classical_snarks");
  p.forbid_dev_proofs = in.B("forbid_dev_proofs");
  p.forbid_fallbacks = in.B("forbid_fallbacks");
  p.wallet_scheme_id = u8("wallet_scheme_id");
  p.tx_scheme_id = u8("tx_scheme_id");
  p.contract_auth_id = u8("contract_auth_id");
  p.key_exchange_id = u8("key_exchange_id");
  p.high_value_kem = u8("high_value_kem");
  p.recovery_scheme_id = u8("recovery_scheme_id");
  p.forbid_ecdsa_wallets = in.B("forbid_ecdsa_wallets");
  p.forbid_ecdsa_contract_auth = in.B("forbid_ecdsa_contract_auth");
  p.forbid_bls_contract_auth = in.B("forbid_bls_contract_auth");
  p.forbid_classical_kem = in.B("forbid_classical_kem");
  p.require_typed_tx_auth = in.B("require_typed_tx_auth");
}

Result<Row> ProfileValidate(const In& in) {
  HeldProfile held;
  Profile(in, held);
  const Holder h;
  return Verdict(h, qor_profile_validate(&held.profile, h.get()));
}

Result<Row> ProfileHash(const In& in) {
  HeldProfile held;
  Profile(in, held);
  return FixedOut<QOR_PROFILE_DIGEST_SIZE>("digest", [&](std::uint8_t* out, qor_error* err) {
    return qor_profile_compute_hash(&held.profile, out, err);
  });
}

Result<Row> BridgeProfileValidate(const In& in) {
  const auto u8 = [&](std::string_view key) { return static_cast<std::uint8_t>(in.U(key)); };
  const std::string& name = in.T("profile_name");
  // Designated initialisers must follow the declaration order of the C struct, so a new field has
  // to be placed accordingly. The name is borrowed from `name`, which lives until the validation
  // is done.
  const qor_bridge_profile p{
      .profile_id = static_cast<std::uint32_t>(in.U("profile_id")),
      .name = name.data(),
      .name_len = name.size(),
      .source_finality_scheme = u8("source_finality_scheme"),
      .dest_finality_scheme = u8("dest_finality_scheme"),
      .proof_policy_id = u8("proof_policy_id"),
      .bridge_admin_scheme = u8("bridge_admin_scheme"),
      .bridge_pause_scheme = u8("bridge_pause_scheme"),
      .hash_suite_id = u8("hash_suite_id"),
      .allows_classical_admin = in.B("allows_classical_admin"),
      .allows_bls_aggregate = in.B("allows_bls_aggregate"),
      .allows_kzg_commitment = in.B("allows_kzg_commitment"),
      .allows_groth16_wrap = in.B("allows_groth16_wrap"),
      .allows_pairing_precompile = in.B("allows_pairing_precompile"),
      .post_quantum_end_to_end = in.B("post_quantum_end_to_end"),
  };
  const Holder h;
  return Verdict(h, qor_bridge_profile_validate(&p, h.get()));
}

struct Entry {
  std::string_view op;
  // A plain function pointer, so a body written as a lambda in the table must not capture
  // anything.
  Result<Row> (*body)(const In&);
};

// The link between operation names and bodies. The short lambdas wrap calls that take no error
// holder and return their number directly, so they have no refusal path. The braced integer types
// reject narrowing and fix whether the row holds a signed or an unsigned value.
const Entry kEntries[] = {
    {"two_thirds_stake_floor",
     [](const In& in) -> Result<Row> {
       return Row{{"two_thirds_floor", std::uint64_t{qor_two_thirds_stake_floor(in.U("total"))}}};
     }},
    {"half_stake_floor",
     [](const In& in) -> Result<Row> {
       return Row{{"half_floor", std::uint64_t{qor_half_stake_floor(in.U("total"))}}};
     }},
    {"equal_stake_supermajority_threshold",
     [](const In& in) -> Result<Row> {
       return Row{{"equal_stake_supermajority",
                   std::int64_t{qor_equal_stake_supermajority_threshold(in.I("n"))}}};
     }},
    {"vesk_quorum",
     [](const In& in) -> Result<Row> {
       return Row{{"vesk_quorum", std::int64_t{qor_vesk_quorum(in.I("n"))}}};
     }},
    {"vesk_signer_floor",
     [](const In& in) -> Result<Row> {
       return Row{{"vesk_signer_floor", std::int64_t{qor_vesk_signer_floor(in.I("n"))}}};
     }},
    {"alpha_for_k",
     [](const In& in) -> Result<Row> {
       return Row{{"alpha_for_k", std::int64_t{qor_alpha_for_k(in.I("n"))}}};
     }},
    {"vote_message", VoteMessage},
    {"secret_key_from_seed", SecretKeyFromSeed},
    {"secret_key_from_bytes", SecretKeyFromBytes},
    {"public_key", PublicKey},
    {"sign", Sign},
    {"verify", Verify},
    {"public_key_from_bytes", PublicKeyFromBytes},
    {"signature_from_bytes", SignatureFromBytes},
    {"batch_verify", BatchVerify},
    {"node_id_string", NodeIDString},
    {"node_id_from_string", NodeIDFromString},
    {"node_id_unmarshal_json", NodeIDUnmarshalJSON},
    {"short_id_from_string", ShortIDFromString},
    {"short_id_from_prefixed_string", ShortIDFromPrefixedString},
    {"to_short_id", ToShortID},
    {"cb58_encode", Cb58Encode},
    {"cb58_decode", Cb58Decode},
    {"hex_decode", HexDecode},
    {"marshal_binary", MarshalBinary},
    {"unmarshal_binary", UnmarshalBinary},
    {"key_table", KeyTable},
    {"key_table_from_secret_keys", KeyTableFromSecretKeys},
    {"cert_verify", CertVerify},
    {"cert_verify_for_policy", CertVerifyForPolicy},
    {"profile_validate", ProfileValidate},
    {"profile_hash", ProfileHash},
    {"bridge_profile_validate", BridgeProfileValidate},
};

}  // namespace

Result<Row> RunThroughC(std::string_view op, const Row& inputs) {
  // Runs before the lookup because the bodies read their inputs without checking that a key is
  // present. The value it returns is not used further; only its failure matters.
  const auto operation = CheckRequest(op, inputs);
  if (!operation) return std::unexpected(operation.error());
  for (const Entry& e : kEntries) {
    if (e.op == op) return e.body(In(inputs));
  }
  // Reached when a name passes CheckRequest but has no line in kEntries, so a newly added
  // operation shows up as an error here until it gets one.
  return std::unexpected(Error::Plain("no body through qor.h for operation " + std::string(op)));
}

}  // namespace pellar::cases
