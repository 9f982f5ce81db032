/* qor.h: the certificate core's C interface, for engines written in any language.
 *
 * Plain C (C99 and later, and C++). Every name begins with qor_ or QOR_. Nothing of C++ crosses
 * this boundary: data travels as fixed-size byte arrays, plain structs whose layout is fixed,
 * and opaque handles.
 *
 * Statuses. Every function that can fail returns a qor_status: QOR_OK (0) on success; otherwise
 * either one of the interface's own codes (a bad argument, a buffer too small, memory, an
 * internal failure) or the refusal of the library, one code per sentinel error it is or wraps,
 * named after it (ErrQCBelowThreshold is QOR_ERR_QC_BELOW_THRESHOLD), and QOR_ERR_PLAIN for a
 * refusal that names no sentinel ("seed must be at least 32 bytes"). When an error wraps several
 * sentinels, its code is that of the outermost layer that refused (a Base58 failure inside cb58
 * decoding is QOR_ERR_BASE58_DECODING). Codes never change meaning between versions; a new
 * version may add codes.
 * qor_status_name() gives the sentinel's name.
 *
 * A verdict is not an error: qor_verify sets *valid to false for a signature that does not
 * verify and returns QOR_OK. Certificate verification refuses a certificate with the status of
 * its refusal, as the library's Verify does.
 *
 * Error texts. Every fallible function takes, last, a qor_error the caller made with
 * qor_error_new, or NULL. The call stores its status and the library's exact error text there
 * (the empty text on success): the full text, however long, never cut short. Nothing is kept
 * anywhere else: no global or thread-local state.
 *
 * Arguments. A pointer with a length may be NULL when the length is 0. Any other NULL pointer,
 * or a count whose arrays could not exist (more than PTRDIFF_MAX bytes), is QOR_ERR_BAD_ARGUMENT,
 * with a text naming the argument, except where the library itself defines what an absent value
 * means: a NULL certificate is refused as ErrQCNil, a NULL key table as ErrQCVerifierNil and a NULL
 * profile as ErrProfileNil or ErrBridgeProfileNil, with their texts. Texts passed in are (pointer,
 * length): they need no terminating NUL and may hold any bytes. Output arrays of fixed size are
 * written only on success.
 *
 * Buffers of variable length. A function that writes a result of variable length (bytes, or a
 * text without a NUL) takes the buffer and its capacity, and stores a length in *out_len on every
 * path: the result's full length on success and on QOR_ERR_BUFFER_TOO_SMALL, 0 on any other
 * failure. The buffer needs exactly that length. When the capacity is too small it writes nothing
 * and returns QOR_ERR_BUFFER_TOO_SMALL: call it with a capacity of 0 to learn the length, then
 * again with a buffer of *out_len bytes. Bad input is refused first, whatever the capacity:
 * QOR_ERR_BUFFER_TOO_SMALL means the result exists and only the buffer is short.
 *
 * Handles (qor_cert, qor_key_table, qor_context, qor_error) are made by a _new, decoding
 * (qor_cert_unmarshal) or _from_* function and released by their _free, which accepts NULL. A
 * function that makes a handle copies what it reads (the wire bytes, a header, node IDs and keys):
 * the caller may free or change its inputs as soon as it returns. A handle may be read by several
 * threads at once (a key table above all: verification only reads it); one that is being changed
 * (qor_cert_add_vote, a qor_error being written) must not be used by another thread meanwhile.
 *
 * Manners. No C++ exception leaves the library; the process is never stopped; no thread is
 * started except by a qor_context made with more than one thread.
 */
#ifndef QOR_QOR_H
#define QOR_QOR_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

/* The structs below have the same size and field offsets on every target, 32-bit and
 * WebAssembly included: fixed-width fields, explicit padding (the fields paddingN, which the
 * library writes as zeros and never reads), and each pointer in a slot of 8 bytes (on a target
 * with 4-byte pointers, 4 bytes of padding follow it). QOR_LAYOUT checks each size and offset
 * wherever the header is compiled. */
#if UINTPTR_MAX == UINT32_MAX
#define QOR_POINTER_PADDING(name) uint8_t name[4];
#elif UINTPTR_MAX == UINT64_MAX
#define QOR_POINTER_PADDING(name)
#else
#error "qor.h needs pointers of 4 or 8 bytes"
#endif
#if defined(__cplusplus) && __cplusplus >= 201103L
#define QOR_LAYOUT(name, cond) static_assert(cond, "qor.h layout: " #name)
#elif !defined(__cplusplus) && defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#define QOR_LAYOUT(name, cond) _Static_assert(cond, "qor.h layout: " #name)
#else
#define QOR_LAYOUT(name, cond) typedef char qor_layout_##name[(cond) ? 1 : -1]
#endif

/* Every call that returns a status is marked: a caller that drops the status gets a warning. */
#if defined(__cplusplus) && __cplusplus >= 201703L
#define QOR_NODISCARD [[nodiscard]]
#elif !defined(__cplusplus) && defined(__STDC_VERSION__) && __STDC_VERSION__ >= 202311L
#define QOR_NODISCARD [[nodiscard]]
#elif defined(__GNUC__)
#define QOR_NODISCARD __attribute__((warn_unused_result))
#else
#define QOR_NODISCARD
#endif

#if defined(QOR_SHARED_BUILD) && defined(__GNUC__)
#define QOR_C_EXPORT __attribute__((visibility("default")))
#else
#define QOR_C_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Version ------------------------------------------------------------------------------ */

/* The project's version (CMake's project(VERSION); the build checks that they agree). */
#define QOR_VERSION_MAJOR 0
#define QOR_VERSION_MINOR 1
#define QOR_VERSION_PATCH 0
#define QOR_VERSION_STRING "0.1.0"

/* Raised whenever a struct's layout or a function's signature changes. A caller built against
 * this header compares it with qor_abi_version(). */
#define QOR_ABI_VERSION 1

/* "0.1.0": the library's version. */
QOR_C_EXPORT const char* qor_version(void);

/* The ABI version of the library that is linked: QOR_ABI_VERSION of the header it was built
 * with. */
QOR_C_EXPORT unsigned qor_abi_version(void);

/* ---- Statuses and errors ------------------------------------------------------------------ */

typedef int qor_status;

enum {
  QOR_OK = 0,

  /* The interface's own codes. */
  QOR_ERR_BAD_ARGUMENT = 1,     /* a NULL pointer, an unknown selector, a size that overflows */
  QOR_ERR_BUFFER_TOO_SMALL = 2, /* *out_len holds the length needed */
  QOR_ERR_OUT_OF_MEMORY = 3,
  QOR_ERR_INTERNAL = 4, /* a failure the library does not expect; the text says what */

  /* A refusal of the library that is or wraps no sentinel. */
  QOR_ERR_PLAIN = 5,

  /* Certificates, their encoding and verification, the key table. */
  QOR_ERR_QC_NIL = 100,
  QOR_ERR_QC_VERSION = 101,
  QOR_ERR_QC_TYPE = 102,
  QOR_ERR_QC_NO_VOTES = 103,
  QOR_ERR_QC_THRESHOLD_ZERO = 104,
  QOR_ERR_QC_NOT_STRICTLY_INCREASING = 105,
  QOR_ERR_QC_BELOW_THRESHOLD = 106,
  QOR_ERR_QC_VOTE_NOT_ACCEPT = 107,
  QOR_ERR_QC_SIG_INVALID = 108,
  QOR_ERR_QC_VERIFIER_NIL = 109,
  QOR_ERR_QC_UNKNOWN_TIER = 110,
  QOR_ERR_QC_POLICY_THRESHOLD_ZERO = 111,
  QOR_ERR_QC_BELOW_REQUIRED_THRESHOLD = 112,
  QOR_ERR_QC_TIER_NOT_ACCEPTED = 113,
  QOR_ERR_QC_TOO_LARGE = 114,
  QOR_ERR_QC_HEADER_TRUNCATED = 115,
  QOR_ERR_QC_VOTE_TRUNCATED = 116,
  QOR_ERR_QC_TRAILING_BYTES = 117,
  QOR_ERR_QC_ACCEPT_BYTE = 118,
  QOR_ERR_QC_SIGNATURE_LENGTH = 119,
  QOR_ERR_KEY_TABLE_DUPLICATE_NODE = 120,
  QOR_ERR_KEY_TABLE_ABSENT_KEY = 121,

  /* Chain security and bridge profiles. */
  QOR_ERR_PROFILE_NIL = 200,
  QOR_ERR_PROFILE_FIELD_UNSET = 201,
  QOR_ERR_PROFILE_FIELD_INVALID = 202,
  QOR_ERR_PROFILE_FIELD_UNKNOWN = 203,
  QOR_ERR_BRIDGE_PROFILE_NIL = 204,
  QOR_ERR_BRIDGE_PROFILE_FIELD_UNSET = 205,
  QOR_ERR_BRIDGE_PROFILE_FIELD_INVALID = 206,
  QOR_ERR_BRIDGE_PROFILE_FIELD_UNKNOWN = 207,
  QOR_ERR_BRIDGE_PROFILE_CLASSICAL_UNDER_STRICT = 208,

  /* BLS keys and signatures. */
  QOR_ERR_FAILED_SECRET_KEY_DESERIALIZE = 300,
  QOR_ERR_FAILED_SIGNATURE_DECOMPRESS = 301,
  QOR_ERR_INVALID_SIGNATURE = 302,
  QOR_ERR_PUBLIC_KEY_LENGTH = 303,
  QOR_ERR_PUBLIC_KEY_ENCODING = 304,
  QOR_ERR_PUBLIC_KEY_NOT_ON_CURVE = 305,
  QOR_ERR_PUBLIC_KEY_INFINITY = 306,
  QOR_ERR_PUBLIC_KEY_NOT_IN_GROUP = 307,

  /* Identifiers, cb58 and hex. */
  QOR_ERR_SHORT_NODE_ID = 400,
  QOR_ERR_MISSING_QUOTES = 401,
  QOR_ERR_MISSING_PREFIX = 402,
  QOR_ERR_BASE58_DECODING = 403,
  QOR_ERR_BASE58_ZERO_LENGTH = 404,
  QOR_ERR_BASE58_HIGH_BIT = 405,
  QOR_ERR_BASE58_INVALID_DIGIT = 406,
  QOR_ERR_BASE58_OVERFLOW = 407,
  QOR_ERR_MISSING_CHECKSUM = 408,
  QOR_ERR_BAD_CHECKSUM = 409,
  QOR_ERR_ENCODING_OVER_FLOW = 410,
  QOR_ERR_INVALID_HASH_LEN = 411,
  QOR_ERR_INVALID_HEX = 412
};

/* The name of the sentinel error `status` stands for, as the engine names it
 * ("ErrQCBelowThreshold", "errShortNodeID"); "" for QOR_OK, QOR_ERR_PLAIN and the interface's own
 * codes; NULL for a number that is no status of this version. The text lives for the process. */
QOR_C_EXPORT const char* qor_status_name(qor_status status);

/* Where a call leaves its status and error text. */
typedef struct qor_error qor_error;

/* A new error holder (status QOR_OK, empty text); NULL when memory runs out. */
QOR_C_EXPORT qor_error* qor_error_new(void);
QOR_C_EXPORT void qor_error_free(qor_error* err);

/* The status of the last call that was given `err`; QOR_OK for NULL. */
QOR_NODISCARD QOR_C_EXPORT qor_status qor_error_status(const qor_error* err);

/* The error text of that call: the library's exact text, "" after a success. Stores its length
 * in *len unless `len` is NULL; the text may hold NUL bytes (it can quote the input), and a NUL
 * follows it. Valid until `err` is next written or freed; "" for NULL. */
QOR_C_EXPORT const char* qor_error_text(const qor_error* err, size_t* len);

/* ---- Sizes -------------------------------------------------------------------------------- */

#define QOR_ID_SIZE 32
#define QOR_NODE_ID_SIZE 20
#define QOR_SHORT_ID_SIZE 20
#define QOR_SECRET_KEY_SIZE 32
#define QOR_PUBLIC_KEY_SIZE 48
#define QOR_SIGNATURE_SIZE 96
#define QOR_VOTE_MESSAGE_SIZE 226
#define QOR_CERT_HEADER_WIRE_SIZE 280
#define QOR_PROFILE_DIGEST_SIZE 48
/* Buffers for a node ID's text form ("NodeID-" and up to 33 Base58 digits) and its JSON form
 * (the same in double quotes), each with its terminating NUL. */
#define QOR_NODE_ID_STRING_SIZE 41
#define QOR_NODE_ID_JSON_SIZE 43

/* ---- Threshold arithmetic (total: they never fail) ---------------------------------------- */

/* floor(2 * total / 3), exact for every 64-bit total. */
QOR_C_EXPORT uint64_t qor_two_thirds_stake_floor(uint64_t total);
/* floor(total / 2). */
QOR_C_EXPORT uint64_t qor_half_stake_floor(uint64_t total);
/* The smallest count strictly above two thirds of n equal-stake members; 1 when n <= 0. */
QOR_C_EXPORT int64_t qor_equal_stake_supermajority_threshold(int64_t n);
/* The smallest strict majority of n members: 1 when n <= 0, else n / 2 + 1. */
QOR_C_EXPORT int64_t qor_vesk_quorum(int64_t n);
/* qor_vesk_quorum(n) capped at three signers. */
QOR_C_EXPORT int64_t qor_vesk_signer_floor(int64_t n);
/* ceil(k * 0.69) in IEEE-754 double precision; exact for |k| <= 2^53. */
QOR_C_EXPORT int64_t qor_alpha_for_k(int64_t k);

/* ---- Vote positions and the canonical vote message ---------------------------------------- */

/* The position a vote binds; any values form a valid position. An all-zero canonical_id means
 * "use block_id", an all-zero parent_canonical_id "use parent_id". Layout: chain_id at 0, height
 * at 32, round at 40, block_id at 44 and each following ID 32 bytes on, 4 bytes of padding; 272
 * bytes. */
typedef struct qor_vote_position {
  uint8_t chain_id[QOR_ID_SIZE];
  uint64_t height;
  uint32_t round;
  uint8_t block_id[QOR_ID_SIZE];
  uint8_t parent_id[QOR_ID_SIZE];
  uint8_t canonical_id[QOR_ID_SIZE];
  uint8_t parent_canonical_id[QOR_ID_SIZE];
  uint8_t execution_state_root[QOR_ID_SIZE];
  uint8_t payload_root[QOR_ID_SIZE];
  uint8_t validator_set_root[QOR_ID_SIZE];
  uint8_t padding0[4];
} qor_vote_position;

QOR_LAYOUT(position_size, sizeof(qor_vote_position) == 272);
QOR_LAYOUT(position_chain_id, offsetof(qor_vote_position, chain_id) == 0);
QOR_LAYOUT(position_height, offsetof(qor_vote_position, height) == 32);
QOR_LAYOUT(position_round, offsetof(qor_vote_position, round) == 40);
QOR_LAYOUT(position_block_id, offsetof(qor_vote_position, block_id) == 44);
QOR_LAYOUT(position_parent_id, offsetof(qor_vote_position, parent_id) == 76);
QOR_LAYOUT(position_canonical_id, offsetof(qor_vote_position, canonical_id) == 108);
QOR_LAYOUT(position_parent_canonical_id, offsetof(qor_vote_position, parent_canonical_id) == 140);
QOR_LAYOUT(position_execution_state_root, offsetof(qor_vote_position, execution_state_root) == 172);
QOR_LAYOUT(position_payload_root, offsetof(qor_vote_position, payload_root) == 204);
QOR_LAYOUT(position_validator_set_root, offsetof(qor_vote_position, validator_set_root) == 236);

/* The 226-byte canonical vote message of `position`: the accept form when `accept` is true (the
 * one every signer and verifier uses), else the reject form. */
QOR_NODISCARD QOR_C_EXPORT qor_status qor_vote_message(const qor_vote_position* position,
                                                       bool accept,
                                                       uint8_t out[QOR_VOTE_MESSAGE_SIZE],
                                                       qor_error* err);

/* ---- BLS12-381 keys and signatures -------------------------------------------------------- */

/* A secret key is its 32-byte big-endian scalar, a public key the 48-byte compressed G1 point, a
 * signature the 96-byte compressed G2 point. The caller owns the memory of a secret key and
 * should wipe it; the library wipes its own copies. */

/* The secret key KeyGen derives from `seed` (at least 32 bytes; a shorter seed is the plain
 * refusal "seed must be at least 32 bytes"). */
QOR_NODISCARD QOR_C_EXPORT qor_status qor_secret_key_from_seed(const uint8_t* seed, size_t seed_len,
                                                               uint8_t sk_out[QOR_SECRET_KEY_SIZE],
                                                               qor_error* err);

/* `bytes` checked as a secret key: anything but 32 bytes holding a value in 1 .. r-1 is refused
 * with QOR_ERR_FAILED_SECRET_KEY_DESERIALIZE. */
QOR_NODISCARD QOR_C_EXPORT qor_status qor_secret_key_from_bytes(const uint8_t* bytes, size_t len,
                                                                uint8_t sk_out[QOR_SECRET_KEY_SIZE],
                                                                qor_error* err);

/* The public key of `sk`; a value that is no secret key is refused as by
 * qor_secret_key_from_bytes. */
QOR_NODISCARD QOR_C_EXPORT qor_status qor_public_key_from_secret_key(
    const uint8_t sk[QOR_SECRET_KEY_SIZE], uint8_t pk_out[QOR_PUBLIC_KEY_SIZE], qor_error* err);

/* The signature of `msg` (any length) under `sk`; refused as by qor_secret_key_from_bytes. */
QOR_NODISCARD QOR_C_EXPORT qor_status qor_sign(const uint8_t sk[QOR_SECRET_KEY_SIZE],
                                               const uint8_t* msg, size_t msg_len,
                                               uint8_t sig_out[QOR_SIGNATURE_SIZE], qor_error* err);

/* *valid is true exactly when `sig` is a signature of `msg` under `pk`; false too when either
 * does not decode (qor_public_key_from_bytes, qor_signature_from_bytes), for an infinity key and
 * for the infinity signature. A key or signature of another length (an empty one, say) never
 * verifies either: the answer is false without a call. */
QOR_NODISCARD QOR_C_EXPORT qor_status qor_verify(const uint8_t pk[QOR_PUBLIC_KEY_SIZE],
                                                 const uint8_t sig[QOR_SIGNATURE_SIZE],
                                                 const uint8_t* msg, size_t msg_len, bool* valid,
                                                 qor_error* err);

/* `bytes` checked as a public key: a G1 point usable for verification. Refusals in the order
 * checked: QOR_ERR_PUBLIC_KEY_LENGTH, _ENCODING, _NOT_ON_CURVE, _INFINITY, _NOT_IN_GROUP. */
QOR_NODISCARD QOR_C_EXPORT qor_status qor_public_key_from_bytes(const uint8_t* bytes, size_t len,
                                                                uint8_t pk_out[QOR_PUBLIC_KEY_SIZE],
                                                                qor_error* err);

/* `bytes` checked as a signature: 96 bytes that decompress (else
 * QOR_ERR_FAILED_SIGNATURE_DECOMPRESS) to a point of the order-r subgroup (else
 * QOR_ERR_INVALID_SIGNATURE). The point at infinity decodes. */
QOR_NODISCARD QOR_C_EXPORT qor_status qor_signature_from_bytes(const uint8_t* bytes, size_t len,
                                                               uint8_t sig_out[QOR_SIGNATURE_SIZE],
                                                               qor_error* err);

/* Threads for verification work, owned by the caller (below). */
typedef struct qor_context qor_context;

/* `count` public keys (48 bytes each, back to back) and `count` signatures (96 bytes each) over
 * one message: *first_invalid is the index of the first entry for which qor_verify would answer
 * false, or `count` when every entry verifies. One batch check with fresh random scalars, on the
 * threads of `ctx` (NULL: the calling thread only). */
QOR_NODISCARD QOR_C_EXPORT qor_status qor_batch_verify(const uint8_t* msg, size_t msg_len,
                                                       const uint8_t* public_keys,
                                                       const uint8_t* signatures, size_t count,
                                                       qor_context* ctx, size_t* first_invalid,
                                                       qor_error* err);

/* ---- Node IDs, ShortIDs, cb58, hex -------------------------------------------------------- */

/* "NodeID-" and the cb58 text of the 20 bytes, NUL-terminated, in a buffer of fixed size; its
 * length (without the NUL) in *len unless `len` is NULL, 0 on a refusal. */
QOR_NODISCARD QOR_C_EXPORT qor_status qor_node_id_string(const uint8_t node_id[QOR_NODE_ID_SIZE],
                                                         char out[QOR_NODE_ID_STRING_SIZE],
                                                         size_t* len, qor_error* err);

/* The JSON form: the text form in double quotes, as qor_node_id_string writes it. */
QOR_NODISCARD QOR_C_EXPORT qor_status qor_node_id_json(const uint8_t node_id[QOR_NODE_ID_SIZE],
                                                       char out[QOR_NODE_ID_JSON_SIZE], size_t* len,
                                                       qor_error* err);

/* The node ID whose text form is `text`. */
QOR_NODISCARD QOR_C_EXPORT qor_status qor_node_id_from_string(const char* text, size_t len,
                                                              uint8_t node_id_out[QOR_NODE_ID_SIZE],
                                                              qor_error* err);

/* The node ID's UnmarshalJSON on `node_id`, read and written in place: "null" changes nothing;
 * 9 bytes or fewer (QOR_ERR_SHORT_NODE_ID) and a text not in double quotes
 * (QOR_ERR_MISSING_QUOTES) leave it as it was; any other refusal sets it to 20 zero bytes. */
QOR_NODISCARD QOR_C_EXPORT qor_status qor_node_id_unmarshal_json(const char* json, size_t len,
                                                                 uint8_t node_id[QOR_NODE_ID_SIZE],
                                                                 qor_error* err);

/* The ShortID whose cb58 text is `text`. */
QOR_NODISCARD QOR_C_EXPORT qor_status qor_short_id_from_string(
    const char* text, size_t len, uint8_t short_id_out[QOR_SHORT_ID_SIZE], qor_error* err);

/* The ShortID of what follows `prefix` in `text` (QOR_ERR_MISSING_PREFIX without it). */
QOR_NODISCARD QOR_C_EXPORT qor_status qor_short_id_from_prefixed_string(
    const char* text, size_t len, const char* prefix, size_t prefix_len,
    uint8_t short_id_out[QOR_SHORT_ID_SIZE], qor_error* err);

/* `bytes` as a ShortID; a length other than 20 is QOR_ERR_INVALID_HASH_LEN. */
QOR_NODISCARD QOR_C_EXPORT qor_status qor_to_short_id(const uint8_t* bytes, size_t len,
                                                      uint8_t short_id_out[QOR_SHORT_ID_SIZE],
                                                      qor_error* err);

/* The cb58 text of `bytes`, without a NUL (as every result of variable length: *out_len bytes,
 * which 2 * len + 8 always hold). */
QOR_NODISCARD QOR_C_EXPORT qor_status qor_cb58_encode(const uint8_t* bytes, size_t len, char* out,
                                                      size_t out_cap, size_t* out_len,
                                                      qor_error* err);

/* The payload of the cb58 text `text` (never longer than `len` bytes). */
QOR_NODISCARD QOR_C_EXPORT qor_status qor_cb58_decode(const char* text, size_t len, uint8_t* out,
                                                      size_t out_cap, size_t* out_len,
                                                      qor_error* err);

/* The bytes of the hex text `text` (upper- or lower-case digits; len / 2 bytes). */
QOR_NODISCARD QOR_C_EXPORT qor_status qor_hex_decode(const char* text, size_t len, uint8_t* out,
                                                     size_t out_cap, size_t* out_len,
                                                     qor_error* err);

/* ---- Quorum certificates ------------------------------------------------------------------ */

/* Finality tiers and the certificate type. */
enum {
  QOR_TIER_AMBREL = 0,
  QOR_TIER_RUSK = 1,
  QOR_TIER_VESK = 2,
  QOR_TIER_ORRIN = 3,
  QOR_TIER_DALM = 4,
  QOR_QC_FINALITY = 1,
  QOR_QC_VERSION = 3
};

/* A certificate's fields other than its votes, as held: any values. Layout: version at 0,
 * qc_type at 2, tier at 3, threshold at 4, position at 8; 280 bytes. */
typedef struct qor_cert_header {
  uint16_t version;
  uint8_t qc_type;
  uint8_t tier;
  uint32_t threshold; /* the accept votes the certificate says it needs */
  qor_vote_position position;
} qor_cert_header;

QOR_LAYOUT(header_size, sizeof(qor_cert_header) == 280);
QOR_LAYOUT(header_version, offsetof(qor_cert_header, version) == 0);
QOR_LAYOUT(header_qc_type, offsetof(qor_cert_header, qc_type) == 2);
QOR_LAYOUT(header_tier, offsetof(qor_cert_header, tier) == 3);
QOR_LAYOUT(header_threshold, offsetof(qor_cert_header, threshold) == 4);
QOR_LAYOUT(header_position, offsetof(qor_cert_header, position) == 8);

/* One vote of a certificate. `signature` points into the certificate's own memory and stays
 * valid while the certificate lives unchanged. Layout: node_id at 0, accept at 20, signature at
 * 24, signature_len at 32; 40 bytes. */
typedef struct qor_vote {
  uint8_t node_id[QOR_NODE_ID_SIZE];
  bool accept;
  uint8_t padding0[3];
  const uint8_t* signature;
  QOR_POINTER_PADDING(padding1)
  uint64_t signature_len;
} qor_vote;

QOR_LAYOUT(vote_size, sizeof(qor_vote) == 40);
QOR_LAYOUT(vote_node_id, offsetof(qor_vote, node_id) == 0);
QOR_LAYOUT(vote_accept, offsetof(qor_vote, accept) == 20);
QOR_LAYOUT(vote_signature, offsetof(qor_vote, signature) == 24);
QOR_LAYOUT(vote_signature_len, offsetof(qor_vote, signature_len) == 32);

/* A quorum certificate: a header and votes in the order held. */
typedef struct qor_cert qor_cert;

/* The certificate encoded in `wire`, copied (the certificate keeps no pointer into `wire`). It
 * checks the layout only, never validity, and refuses with QOR_ERR_QC_HEADER_TRUNCATED,
 * _VOTE_TRUNCATED, _ACCEPT_BYTE, _SIGNATURE_LENGTH or _TRAILING_BYTES, the first fault deciding. */
QOR_NODISCARD QOR_C_EXPORT qor_status qor_cert_unmarshal(const uint8_t* wire, size_t wire_len,
                                                         qor_cert** out, qor_error* err);

/* A new certificate with a copy of `header` and no votes. */
QOR_NODISCARD QOR_C_EXPORT qor_status qor_cert_new(const qor_cert_header* header, qor_cert** out,
                                                   qor_error* err);

/* Appends a vote (the signature copied, of any length). */
QOR_NODISCARD QOR_C_EXPORT qor_status qor_cert_add_vote(qor_cert* cert,
                                                        const uint8_t node_id[QOR_NODE_ID_SIZE],
                                                        bool accept, const uint8_t* signature,
                                                        size_t signature_len, qor_error* err);

QOR_C_EXPORT void qor_cert_free(qor_cert* cert);

QOR_NODISCARD QOR_C_EXPORT qor_status qor_cert_get_header(const qor_cert* cert,
                                                          qor_cert_header* out, qor_error* err);

/* The number of votes; 0 for NULL. */
QOR_C_EXPORT size_t qor_cert_vote_count(const qor_cert* cert);

/* Vote `index` (QOR_ERR_BAD_ARGUMENT beyond the last). */
QOR_NODISCARD QOR_C_EXPORT qor_status qor_cert_get_vote(const qor_cert* cert, size_t index,
                                                        qor_vote* out, qor_error* err);

/* The binary encoding: 280 bytes of header, then per vote 25 bytes and its signature. Refuses
 * with QOR_ERR_QC_TOO_LARGE for 2^32 votes or a signature of 2^32 bytes or more. */
QOR_NODISCARD QOR_C_EXPORT qor_status qor_cert_marshal(const qor_cert* cert, uint8_t* out,
                                                       size_t out_cap, size_t* out_len,
                                                       qor_error* err);

/* ---- A committee's keys, and verification ------------------------------------------------- */

/* A committee's public keys by node ID: immutable once built, safe to share between threads. */
typedef struct qor_key_table qor_key_table;

/* From `count` node IDs (20 bytes each, back to back) and their compressed public keys (48 bytes
 * each), copied into the table. Refuses a key that qor_public_key_from_bytes refuses ("chain:
 * public key of node NodeID-...: " and its refusal, with that refusal's status) and a node listed
 * twice (QOR_ERR_KEY_TABLE_DUPLICATE_NODE). */
QOR_NODISCARD QOR_C_EXPORT qor_status qor_key_table_from_compressed(const uint8_t* node_ids,
                                                                    const uint8_t* public_keys,
                                                                    size_t count,
                                                                    qor_key_table** out,
                                                                    qor_error* err);

/* From node IDs and their secret keys (32 bytes each): the public key of each. A secret key that
 * does not decode gives no public key, refused as QOR_ERR_KEY_TABLE_ABSENT_KEY; a node listed
 * twice is QOR_ERR_KEY_TABLE_DUPLICATE_NODE. */
QOR_NODISCARD QOR_C_EXPORT qor_status qor_key_table_from_secret_keys(const uint8_t* node_ids,
                                                                     const uint8_t* secret_keys,
                                                                     size_t count,
                                                                     qor_key_table** out,
                                                                     qor_error* err);

QOR_C_EXPORT void qor_key_table_free(qor_key_table* table);

/* Threads for verification work, owned by the caller: `threads` threads a call may use, the
 * calling thread among them, so `threads` - 1 are started (none for 0 or 1); a thread that cannot
 * start leaves its share to the calling thread. They stop when the context is freed. Several
 * threads may use one context at once; their calls take its threads in turn. Where there are no
 * threads (the WebAssembly build) none starts: the context is made and every call runs on its
 * calling thread. */
QOR_NODISCARD QOR_C_EXPORT qor_status qor_context_new(unsigned threads, qor_context** out,
                                                      qor_error* err);
QOR_C_EXPORT void qor_context_free(qor_context* ctx);

/* QOR_OK when every vote of `cert` is an accept vote by a distinct voter of `table`, signed over
 * its position's accept message, and the votes reach the certificate's own threshold at tier
 * Vesk or Orrin; otherwise the first refusal of the library's Verify, in its order and with its
 * text. A NULL certificate is refused first (QOR_ERR_QC_NIL, whatever the table), then a NULL
 * table (QOR_ERR_QC_VERIFIER_NIL), before anything in the certificate is read. `epoch_height` is
 * the height of the epoch whose committee judges, handed to the verifier with each vote; a key
 * table holds one committee's keys and does not read it, so every value gives the same verdict. The
 * votes are checked in one batch on the threads of `ctx` (NULL: the calling thread). The threshold
 * and tier checked here are the certificate's own claims, which nobody signs: a node judges with
 * qor_cert_verify_for_policy. */
QOR_NODISCARD QOR_C_EXPORT qor_status qor_cert_verify(const qor_cert* cert,
                                                      const qor_key_table* table,
                                                      uint64_t epoch_height, qor_context* ctx,
                                                      qor_error* err);

/* qor_cert_verify (its refusals first, NULL certificate and table included), then the caller's
 * policy: a required threshold of 0 is
 * QOR_ERR_QC_POLICY_THRESHOLD_ZERO, a tier other than `accepted_tier` QOR_ERR_QC_TIER_NOT_ACCEPTED,
 * fewer verified accept votes than `required_threshold` QOR_ERR_QC_BELOW_REQUIRED_THRESHOLD. */
QOR_NODISCARD QOR_C_EXPORT qor_status qor_cert_verify_for_policy(
    const qor_cert* cert, const qor_key_table* table, uint64_t epoch_height,
    uint32_t required_threshold, uint8_t accepted_tier, qor_context* ctx, qor_error* err);

/* Many certificates against one table and one policy: statuses[i] is what
 * qor_cert_verify_for_policy answers for certs[i] alone and, when `errors` is not NULL and
 * errors[i] is not NULL, errors[i] receives its status and text. The work of all of them is
 * shared out over the threads of `ctx`. Returns QOR_OK when every certificate was judged
 * (whatever the verdicts), or the interface's own failure, with no verdict: `statuses` and
 * `errors` are written only when the call returns QOR_OK. errors[i] may not be `err` (a bad
 * argument: the call's own status would overwrite that verdict); a holder given for two
 * certificates keeps the later one's. */
QOR_NODISCARD QOR_C_EXPORT qor_status qor_cert_verify_many(
    const qor_cert* const* certs, size_t count, const qor_key_table* table, uint64_t epoch_height,
    uint32_t required_threshold, uint8_t accepted_tier, qor_context* ctx, qor_status* statuses,
    qor_error* const* errors, qor_error* err);

/* ---- Chain security and bridge profiles --------------------------------------------------- */

/* A chain security profile, its fields in the engine's declared order. The name and the two
 * lists are borrowed (pointer and length) and may hold any values; the library never keeps
 * them. profile_hash is not read by validation or hashing. Layout: profile_id at 0,
 * profile_name at 8, profile_name_len at 16, profile_hash at 24, hash_suite_id at 72,
 * allowed_proof_backends at 80, allowed_proof_formats at 96, min_soundness_bits at 112,
 * require_transparent at 116, wallet_scheme_id at 123, forbid_ecdsa_wallets at 129; 136 bytes. */
typedef struct qor_chain_security_profile {
  uint32_t profile_id;
  uint8_t padding0[4];
  const char* profile_name;
  QOR_POINTER_PADDING(padding1)
  uint64_t profile_name_len;
  uint8_t profile_hash[QOR_PROFILE_DIGEST_SIZE];
  uint8_t hash_suite_id;
  uint8_t identity_scheme_id;
  uint8_t finality_scheme_id;
  uint8_t high_value_scheme_id;
  uint8_t proof_policy_id;
  uint8_t padding2[3];
  const uint8_t* allowed_proof_backends;
  QOR_POINTER_PADDING(padding3)
  uint64_t allowed_proof_backends_len;
  const uint8_t* allowed_proof_formats;
  QOR_POINTER_PADDING(padding4)
  uint64_t allowed_proof_formats_len;
  uint16_t min_soundness_bits;
  uint16_t min_hash_output_bits;
  bool require_transparent;
  bool forbid_pairings;
  bool forbid_kzg;
  bool forbid_trusted_setup;
  bool forbid_classical_snarks;
  bool forbid_dev_proofs;
  bool forbid_fallbacks;
  uint8_t wallet_scheme_id;
  uint8_t tx_scheme_id;
  uint8_t contract_auth_id;
  uint8_t key_exchange_id;
  uint8_t high_value_kem;
  uint8_t recovery_scheme_id;
  bool forbid_ecdsa_wallets;
  bool forbid_ecdsa_contract_auth;
  bool forbid_bls_contract_auth;
  bool forbid_classical_kem;
  bool require_typed_tx_auth;
  uint8_t padding5[2];
} qor_chain_security_profile;

QOR_LAYOUT(profile_size, sizeof(qor_chain_security_profile) == 136);
QOR_LAYOUT(profile_profile_id, offsetof(qor_chain_security_profile, profile_id) == 0);
QOR_LAYOUT(profile_profile_name, offsetof(qor_chain_security_profile, profile_name) == 8);
QOR_LAYOUT(profile_profile_name_len, offsetof(qor_chain_security_profile, profile_name_len) == 16);
QOR_LAYOUT(profile_profile_hash, offsetof(qor_chain_security_profile, profile_hash) == 24);
QOR_LAYOUT(profile_hash_suite_id, offsetof(qor_chain_security_profile, hash_suite_id) == 72);
QOR_LAYOUT(profile_allowed_proof_backends,
           offsetof(qor_chain_security_profile, allowed_proof_backends) == 80);
QOR_LAYOUT(profile_allowed_proof_backends_len,
           offsetof(qor_chain_security_profile, allowed_proof_backends_len) == 88);
QOR_LAYOUT(profile_allowed_proof_formats,
           offsetof(qor_chain_security_profile, allowed_proof_formats) == 96);
QOR_LAYOUT(profile_allowed_proof_formats_len,
           offsetof(qor_chain_security_profile, allowed_proof_formats_len) == 104);
QOR_LAYOUT(profile_min_soundness_bits,
           offsetof(qor_chain_security_profile, min_soundness_bits) == 112);
QOR_LAYOUT(profile_require_transparent,
           offsetof(qor_chain_security_profile, require_transparent) == 116);
QOR_LAYOUT(profile_wallet_scheme_id, offsetof(qor_chain_security_profile, wallet_scheme_id) == 123);
QOR_LAYOUT(profile_forbid_ecdsa_wallets,
           offsetof(qor_chain_security_profile, forbid_ecdsa_wallets) == 129);
QOR_LAYOUT(profile_require_typed_tx_auth,
           offsetof(qor_chain_security_profile, require_typed_tx_auth) == 133);

/* A bridge profile, fields in declared order; `name` is borrowed. Layout: profile_id at 0, name
 * at 8, name_len at 16, source_finality_scheme at 24, allows_classical_admin at 30; 40 bytes. */
typedef struct qor_bridge_profile {
  uint32_t profile_id;
  uint8_t padding0[4];
  const char* name;
  QOR_POINTER_PADDING(padding1)
  uint64_t name_len;
  uint8_t source_finality_scheme;
  uint8_t dest_finality_scheme;
  uint8_t proof_policy_id;
  uint8_t bridge_admin_scheme;
  uint8_t bridge_pause_scheme;
  uint8_t hash_suite_id;
  bool allows_classical_admin;
  bool allows_bls_aggregate;
  bool allows_kzg_commitment;
  bool allows_groth16_wrap;
  bool allows_pairing_precompile;
  bool post_quantum_end_to_end;
  uint8_t padding2[4];
} qor_bridge_profile;

QOR_LAYOUT(bridge_size, sizeof(qor_bridge_profile) == 40);
QOR_LAYOUT(bridge_profile_id, offsetof(qor_bridge_profile, profile_id) == 0);
QOR_LAYOUT(bridge_name, offsetof(qor_bridge_profile, name) == 8);
QOR_LAYOUT(bridge_name_len, offsetof(qor_bridge_profile, name_len) == 16);
QOR_LAYOUT(bridge_source_finality_scheme,
           offsetof(qor_bridge_profile, source_finality_scheme) == 24);
QOR_LAYOUT(bridge_allows_classical_admin,
           offsetof(qor_bridge_profile, allows_classical_admin) == 30);
QOR_LAYOUT(bridge_post_quantum_end_to_end,
           offsetof(qor_bridge_profile, post_quantum_end_to_end) == 35);

/* The structural validation of a chain security profile: QOR_OK, or the first check it fails
 * (QOR_ERR_PROFILE_FIELD_UNSET, _INVALID, _UNKNOWN). */
QOR_NODISCARD QOR_C_EXPORT qor_status
qor_profile_validate(const qor_chain_security_profile* profile, qor_error* err);

/* The 48-byte canonical digest of a profile that validates; otherwise its validation failure,
 * as "ChainSecurityProfile.ComputeHash: " and the failure's text. */
QOR_NODISCARD QOR_C_EXPORT qor_status
qor_profile_compute_hash(const qor_chain_security_profile* profile,
                         uint8_t digest_out[QOR_PROFILE_DIGEST_SIZE], qor_error* err);

/* The validation of a bridge profile: QOR_OK, or the first check it fails. */
QOR_NODISCARD QOR_C_EXPORT qor_status qor_bridge_profile_validate(const qor_bridge_profile* profile,
                                                                  qor_error* err);

/* The built-in records. */
enum {
  QOR_PROFILE_STRICT_PQ = 0,
  QOR_PROFILE_PERMISSIVE = 1,
  QOR_PROFILE_FIPS = 2,
  QOR_PROFILE_FORK_CLASSICAL_COMPAT_UNSAFE = 3,
  QOR_BRIDGE_PROFILE_STRICT_PQ = 0,
  QOR_BRIDGE_PROFILE_CLASSICAL_COMPAT = 1
};

/* The built-in chain security profile `which` (QOR_PROFILE_...), its profile_hash holding its
 * digest. Its name and lists point into the library's memory, valid for the whole process. */
QOR_NODISCARD QOR_C_EXPORT qor_status qor_builtin_profile(int which,
                                                          qor_chain_security_profile* out,
                                                          qor_error* err);

/* The built-in bridge profile `which` (QOR_BRIDGE_PROFILE_...), as above. */
QOR_NODISCARD QOR_C_EXPORT qor_status qor_builtin_bridge_profile(int which, qor_bridge_profile* out,
                                                                 qor_error* err);

#ifdef __cplusplus
}
#endif

#endif /* QOR_QOR_H */
