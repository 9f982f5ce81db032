/* The C interface, driven from C as a C program drives it: every function's success, its
 * refusals with their statuses and exact texts, NULL and wrong-sized arguments, buffers too small,
 * and freeing. Known answers come from the corpus pellar writes (the core files and the extended
 * suite). Run under the sanitizers with leak checking, every handle made here is freed. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "qor/qor.h"

/* Drives the qor C interface from main through a row of test functions, counting failed checks
   instead of stopping at the first, so one run reports every mismatch it meets. main makes one
   error holder and hands it to most tests. Each call given that holder overwrites it, and
   CHECK_STATUS reads it back before the next call is made. Expected bytes are written as hex and
   decoded by the library's own qor_hex_decode, so a broken decoder ends the run with status 2
   instead of counting as a failure. Each test makes and frees its own handles, so apart from the
   shared holder and the two counters nothing passes between tests. */
static int failures = 0;
/* Goes up once for each CHECK and each CHECK_STATUS. The name comparisons in test_status_names
   raise `failures` without raising this, so the two totals printed by main are not strictly a part
   and its whole. */
static int checks = 0;

/* Wrapped in do/while so that it is one statement, as the unbraced loop in test_status_names
   needs. `cond` is evaluated once, which matters because many conditions contain the library call
   itself. A failure does not return from the test: the lines after it run with whatever the failed
   call left behind. */
#define CHECK(cond)                                                            \
  do {                                                                         \
    ++checks;                                                                  \
    if (!(cond)) {                                                             \
      ++failures;                                                              \
      fprintf(stderr, "%s:%d: CHECK failed: %s\n", __FILE__, __LINE__, #cond); \
    }                                                                          \
  } while (0)

/* The status, the holder's status and its text are as expected. */
#define CHECK_STATUS(call, err, want_status, want_text) \
  check_status((call), (err), (want_status), (want_text), __FILE__, __LINE__, #call)

/* The call under test is an argument here, so it has finished before the body reads the holder.
   The order in which the compiler evaluates the arguments therefore does not matter, as `err` is
   only a pointer and is followed inside. */
static void check_status(qor_status got, const qor_error* err, qor_status want,
                         const char* want_text, const char* file, int line, const char* call) {
  /* The length comes from the library and is compared with strlen of the wanted text below, so the
     reported length is tested along with the characters. */
  size_t len = 0;
  const char* text = qor_error_text(err, &len);
  ++checks;
  /* The order of these tests matters: the lengths are compared first, so memcmp reads no further
     than the wanted text. text[len] comes last and demands a NUL just after the reported length,
     so the text can also be used as a C string. */
  if (got != want || qor_error_status(err) != want || len != strlen(want_text) ||
      memcmp(text, want_text, len) != 0 || text[len] != '\0') {
    ++failures;
    /* Prints both the returned status and the one held, since either may be the one that is wrong.
       The text is printed by its length, not by its terminator, because a missing NUL is one of
       the failures reported here. */
    fprintf(stderr, "%s:%d: %s\n  got status %d (held %d) \"%.*s\"\n  want status %d \"%s\"\n",
            file, line, call, got, qor_error_status(err), (int)len, text, want, want_text);
  }
}

/* Bytes from hex, through the library's decoder; the test stops on a bad literal. */
static size_t unhex(const char* hex, uint8_t* out, size_t cap) {
  /* Returns the number of bytes written to `out`. `cap` has to cover the whole literal: a longer
     one makes the decoder refuse and ends the run with the same message as a malformed one. */
  size_t len = 0;
  /* No holder is passed, so decoding a literal in the middle of a test leaves the shared holder as
     the last tested call set it. */
  if (qor_hex_decode(hex, strlen(hex), out, cap, &len, NULL) != QOR_OK) {
    /* Exits at once with 2, the status main uses when it cannot start, so a mistake in the test's
       own data is told apart from a failed check, which gives 1. */
    fprintf(stderr, "bad hex literal in the test: %s\n", hex);
    exit(2);
  }
  return len;
}

/* Compares the decoded length before the bytes, so memcmp runs only on equal lengths. The 2048
   bytes of `want` limit the literals this can take, 4096 hex digits at most. */
static int equal_hex(const uint8_t* bytes, size_t len, const char* hex) {
  uint8_t want[2048];
  return unhex(hex, want, sizeof want) == len && memcmp(bytes, want, len) == 0;
}

/* Both are defined in other translation units and declared here by hand, so a change of signature
   there has to be repeated here. They need C linkage, since this caller is C. */
unsigned header_c99_abi(void);
unsigned header_cxx_abi(void);

/* ---- Known answers from the corpus -------------------------------------------------------- */

/* vote_signature.json, vote_sig/0: the position of its message, its key and signature. */
static const char* kSk0 = "015d5e5f58595a5b54555657505152534c4d4e4f48494a4b4445464740414243";
/* The public key of kSk0, 48 bytes compressed. test_key_tables also uses it as a second, different
   key beside kPk1. */
static const char* kPk0 =
    "834906e64557ebb9f0185260c964e92751cf9910db9d571a48f02dc856c2e6da31b9fd78134ec48277bc55b58628"
    "754d";
/* kSk0's signature over kMessage0. BLS signing is deterministic, so test_sign_and_verify can
   compare the bytes exactly instead of only verifying them. */
static const char* kSig0 =
    "a0f17cfbf6f38acb319ca06b876f40ab95ec6e48b81825f9eaf64bbbc6f599e5cd87736e44977e67faa88f11825a"
    "07bb04abd302c13d51571e30d0e8b50a01f4aaf34831d0294ceff05139e4af16747a3944a82721c538f0e3a530e0"
    "1d6ce865";
/* The vote message of position0() with accept set, which is why its last byte is 01. A change to
   position0() has to be matched here and in kSig0, which signs these bytes. */
static const char* kMessage0 =
    "514f522f636861696e2f766f74652f76320000030101c1c1c1c1c1c1c1c1c1c1c1c1c1c1c1c1c1c1c1c1c1c1c1c1"
    "c1c1c1c1c1c1c1000000000000002a0000000104cacacacacacacacacacacacacacacacacacacacacacacacacaca"
    "cacacacaca05cbcbcbcbcbcbcbcbcbcbcbcbcbcbcbcbcbcbcbcbcbcbcbcbcbcbcbcbcbcbcb06e5e5e5e5e5e5e5e5"
    "e5e5e5e5e5e5e5e5e5e5e5e5e5e5e5e5e5e5e5e5e5e5e50770707070707070707070707070707070707070707070"
    "707070707070707070085555555555555555555555555555555555555555555555555555555555555501";

/* Each 32-byte field starts with a different byte, 01 to 08, so two fields swapped in the message
   would show. The block and parent IDs (02b1.., 03b2..) do not occur in kMessage0: with canonical
   IDs set, those are what the message carries. */
static qor_vote_position position0(void) {
  qor_vote_position p;
  memset(&p, 0, sizeof p);
  unhex("01c1c1c1c1c1c1c1c1c1c1c1c1c1c1c1c1c1c1c1c1c1c1c1c1c1c1c1c1c1c1c1", p.chain_id, 32);
  p.height = 42;
  p.round = 1;
  unhex("02b1b1b1b1b1b1b1b1b1b1b1b1b1b1b1b1b1b1b1b1b1b1b1b1b1b1b1b1b1b1b1", p.block_id, 32);
  unhex("03b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2", p.parent_id, 32);
  unhex("04cacacacacacacacacacacacacacacacacacacacacacacacacacacacacacaca", p.canonical_id, 32);
  unhex("05cbcbcbcbcbcbcbcbcbcbcbcbcbcbcbcbcbcbcbcbcbcbcbcbcbcbcbcbcbcbcb", p.parent_canonical_id,
        32);
  unhex("06e5e5e5e5e5e5e5e5e5e5e5e5e5e5e5e5e5e5e5e5e5e5e5e5e5e5e5e5e5e5e5", p.execution_state_root,
        32);
  unhex("0770707070707070707070707070707070707070707070707070707070707070", p.payload_root, 32);
  unhex("0855555555555555555555555555555555555555555555555555555555555555", p.validator_set_root,
        32);
  return p;
}

/* cert_verify.json, verify/ok_1: one voter, threshold 1, tier Orrin. */
static const char* kNode1 = "0000000000000001000000000000000000000000";
/* The key that belongs to kNode1. The one signature in kWire1 verifies under it, as
   test_verification checks. */
static const char* kPk1 =
    "95449b944bc2e5920977ce0f959f82590fbc80888a70bf4ef48affa43909191e21f38d56f02c56e6f95c01e09dce"
    "a05b";
/* 401 bytes: a header of 280, then one vote made of a 20-byte node ID, an accept byte, a 4-byte
   signature length and 96 bytes of signature, so 280 + 20 + 1 + 4 + 96. The offsets used in
   test_cert_codec follow from this layout. */
static const char* kWire1 =
    "0003010301c1c1c1c1c1c1c1c1c1c1c1c1c1c1c1c1c1c1c1c1c1c1c1c1c1c1c1c1c1c1c10102030405060708090a"
    "0b0c02b1b1b1b1b1b1b1b1b1b1b1b1b1b1b1b1b1b1b1b1b1b1b1b1b1b1b1b1b1b1b103b2b2b2b2b2b2b2b2b2b2b2"
    "b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b204cacacacacacacacacacacacacacacacacacacacacacacacaca"
    "cacacacacaca05cbcbcbcbcbcbcbcbcbcbcbcbcbcbcbcbcbcbcbcbcbcbcbcbcbcbcbcbcbcbcb06e5e5e5e5e5e5e5"
    "e5e5e5e5e5e5e5e5e5e5e5e5e5e5e5e5e5e5e5e5e5e5e5e507707070707070707070707070707070707070707070"
    "70707070707070707070085555555555555555555555555555555555555555555555555555555555555500000001"
    "00000001000000000000000100000000000000000000000001000000608d6c1c513236b401a74f7cdd7ea9b51b98"
    "4b1eb86e42c9db4797ae09118a3ab5edae39fb95ecfc560ffedd24c25a781d0969c8b5c2ed04723f9f7afe5f21f5"
    "2de69db714c18fe00e0712181e761ee19c3448a5e0ff499ba882b729575327f211";

/* ---- Version, statuses, the error holder ------------------------------------------------- */

static void test_version_and_headers(void) {
  /* Compares the linked library with the header this test was compiled against, which catches a
     header and a library from different builds. */
  CHECK(strcmp(qor_version(), QOR_VERSION_STRING) == 0);
  /* The literal is fixed here as well, so raising the version in header and library together still
     needs a deliberate change to this line. */
  CHECK(strcmp(qor_version(), "0.1.0") == 0);
  CHECK(qor_abi_version() == QOR_ABI_VERSION);
  CHECK(header_c99_abi() == 1);
  CHECK(header_cxx_abi() == 1);
}

/* A status's name is its constant's name read back: QOR_ERR_QC_BELOW_THRESHOLD is
 * "ErrQCBelowThreshold", QOR_ERR_SHORT_NODE_ID "errShortNodeID". */
static int name_matches_constant(const char* name, const char* constant) {
  /* Holds the constant rebuilt from `name`, with its NUL. The longest constant in the table below,
     QOR_ERR_BRIDGE_PROFILE_CLASSICAL_UNDER_STRICT, takes 45 characters of the 96. */
  char derived[96];
  size_t n = 0, i;
  const char* body = name + 3; /* after "Err" or "err" */
  /* Both spellings of the prefix are accepted, since some names start with a small letter. Any
     other name, the empty one included, is a mismatch and returns before `body` is read. */
  if (strncmp(name, "Err", 3) != 0 && strncmp(name, "err", 3) != 0) return 0;
  /* sprintf returns 7, the length without the NUL, so the first underscore is written over that
     NUL. */
  n = (size_t)sprintf(derived, "QOR_ERR");
  for (i = 0; body[i] != '\0'; ++i) {
    /* Looking one character ahead stays inside the string, because body[i] is not the NUL here. At
       the last character `next` is the NUL, which is not a lower-case letter, so a closing acronym
       stays whole: in "ShortNodeID" the D gets no underscore and the result ends in NODE_ID. */
    const char c = body[i], prev = i > 0 ? body[i - 1] : '\0', next = body[i + 1];
    const int upper = c >= 'A' && c <= 'Z';
    const int prev_lower = prev >= 'a' && prev <= 'z', prev_upper = prev >= 'A' && prev <= 'Z';
    const int prev_digit = prev >= '0' && prev <= '9', next_lower = next >= 'a' && next <= 'z';
    /* A word starts at an upper-case letter after a lower-case letter or a digit (Base58|Decoding)
     * and at an upper-case letter that ends an acronym (QC|Below). */
    if (i == 0 || (upper && (prev_lower || prev_digit || (prev_upper && next_lower))))
      derived[n++] = '_';
    /* Digits are copied unchanged, so "Base58ZeroLength" becomes BASE58_ZERO_LENGTH. The rule
       works on letters alone, so "EncodingOverFlow" has to give ENCODING_OVER_FLOW, and the
       constant is spelled that way. */
    derived[n++] = (char)(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  }
  derived[n] = '\0';
  return strcmp(derived, constant) == 0;
}

static void test_status_names(void) {
/* `#s` takes the argument's spelling without expanding it, so the second member is the constant's
   name even if the constant is a macro, while the first is its value. */
#define STATUS(s) \
  { s, #s }
  /* Lists the statuses that have a name. A new named status in the library needs a row here, or
     the count at the end of this test no longer agrees. */
  static const struct {
    qor_status status;
    const char* constant;
  } sentinels[] = {
      STATUS(QOR_ERR_QC_NIL),
      STATUS(QOR_ERR_QC_VERSION),
      STATUS(QOR_ERR_QC_TYPE),
      STATUS(QOR_ERR_QC_NO_VOTES),
      STATUS(QOR_ERR_QC_THRESHOLD_ZERO),
      STATUS(QOR_ERR_QC_NOT_STRICTLY_INCREASING),
      STATUS(QOR_ERR_QC_BELOW_THRESHOLD),
      STATUS(QOR_ERR_QC_VOTE_NOT_ACCEPT),
      STATUS(QOR_ERR_QC_SIG_INVALID),
      STATUS(QOR_ERR_QC_VERIFIER_NIL),
      STATUS(QOR_ERR_QC_UNKNOWN_TIER),
      STATUS(QOR_ERR_QC_POLICY_THRESHOLD_ZERO),
      STATUS(QOR_ERR_QC_BELOW_REQUIRED_THRESHOLD),
      STATUS(QOR_ERR_QC_TIER_NOT_ACCEPTED),
      STATUS(QOR_ERR_QC_TOO_LARGE),
      STATUS(QOR_ERR_QC_HEADER_TRUNCATED),
      STATUS(QOR_ERR_QC_VOTE_TRUNCATED),
      STATUS(QOR_ERR_QC_TRAILING_BYTES),
      STATUS(QOR_ERR_QC_ACCEPT_BYTE),
      STATUS(QOR_ERR_QC_SIGNATURE_LENGTH),
      STATUS(QOR_ERR_KEY_TABLE_DUPLICATE_NODE),
      STATUS(QOR_ERR_KEY_TABLE_ABSENT_KEY),
      STATUS(QOR_ERR_PROFILE_NIL),
      STATUS(QOR_ERR_PROFILE_FIELD_UNSET),
      STATUS(QOR_ERR_PROFILE_FIELD_INVALID),
      STATUS(QOR_ERR_PROFILE_FIELD_UNKNOWN),
      STATUS(QOR_ERR_BRIDGE_PROFILE_NIL),
      STATUS(QOR_ERR_BRIDGE_PROFILE_FIELD_UNSET),
      STATUS(QOR_ERR_BRIDGE_PROFILE_FIELD_INVALID),
      STATUS(QOR_ERR_BRIDGE_PROFILE_FIELD_UNKNOWN),
      STATUS(QOR_ERR_BRIDGE_PROFILE_CLASSICAL_UNDER_STRICT),
      STATUS(QOR_ERR_FAILED_SECRET_KEY_DESERIALIZE),
      STATUS(QOR_ERR_FAILED_SIGNATURE_DECOMPRESS),
      STATUS(QOR_ERR_INVALID_SIGNATURE),
      STATUS(QOR_ERR_PUBLIC_KEY_LENGTH),
      STATUS(QOR_ERR_PUBLIC_KEY_ENCODING),
      STATUS(QOR_ERR_PUBLIC_KEY_NOT_ON_CURVE),
      STATUS(QOR_ERR_PUBLIC_KEY_INFINITY),
      STATUS(QOR_ERR_PUBLIC_KEY_NOT_IN_GROUP),
      STATUS(QOR_ERR_SHORT_NODE_ID),
      STATUS(QOR_ERR_MISSING_QUOTES),
      STATUS(QOR_ERR_MISSING_PREFIX),
      STATUS(QOR_ERR_BASE58_DECODING),
      STATUS(QOR_ERR_BASE58_ZERO_LENGTH),
      STATUS(QOR_ERR_BASE58_HIGH_BIT),
      STATUS(QOR_ERR_BASE58_INVALID_DIGIT),
      STATUS(QOR_ERR_BASE58_OVERFLOW),
      STATUS(QOR_ERR_MISSING_CHECKSUM),
      STATUS(QOR_ERR_BAD_CHECKSUM),
      STATUS(QOR_ERR_ENCODING_OVER_FLOW),
      STATUS(QOR_ERR_INVALID_HASH_LEN),
      STATUS(QOR_ERR_INVALID_HEX),
  };
#undef STATUS
  size_t i, named = 0;
  int s;
  for (i = 0; i < sizeof sentinels / sizeof sentinels[0]; ++i) {
    const char* name = qor_status_name(sentinels[i].status);
    CHECK(name != NULL);
    /* A wrong name is counted here directly, not through CHECK, so that the message can show the
       constant beside the name the library gave. */
    if (name != NULL && !name_matches_constant(name, sentinels[i].constant)) {
      ++failures;
      fprintf(stderr, "%s is named %s\n", sentinels[i].constant, name);
    }
  }
  /* Every number that has a name is one of the constants above; the rest have none. */
  for (s = -10; s < 1000; ++s) {
    /* NULL (no such status) and the empty string (a status without a name) are both passed over,
       so `named` counts real names only. */
    if (qor_status_name(s) != NULL && qor_status_name(s)[0] != '\0') ++named;
  }
  /* The loop above tied each row to a name derived from its own constant, so the rows have
     distinct statuses. Equal counts then mean that no number from -10 to 999 has a name without
     having a row. */
  CHECK(named == sizeof sentinels / sizeof sentinels[0]);
  /* The statuses from QOR_OK to QOR_ERR_PLAIN are known but stand for no named error, so they give
     "" and not NULL. The loop relies on these constants being consecutive. */
  for (s = QOR_OK; s <= QOR_ERR_PLAIN; ++s) CHECK(strcmp(qor_status_name(s), "") == 0);
  CHECK(qor_status_name(-1) == NULL);
  /* 6 has to lie above QOR_ERR_PLAIN, since the loop before it would otherwise hand NULL to
     strcmp. Adding an unnamed status with this number means changing this line. */
  CHECK(qor_status_name(6) == NULL);
  CHECK(qor_status_name(413) == NULL);
}

/* Makes its own holder instead of taking main's, because the first checks are about one that no
   call has written to yet. */
static void test_error_holder(void) {
  qor_error* err = qor_error_new();
  /* Starts at a value no check expects, so the 0 below has to be stored by qor_error_text. */
  size_t len = 99;
  CHECK(err != NULL);
  CHECK(qor_error_status(err) == QOR_OK);
  CHECK(strcmp(qor_error_text(err, &len), "") == 0 && len == 0);
  /* A refusal, then a success: the holder keeps the last call's status and text. */
  CHECK_STATUS(qor_hex_decode("abc", 3, NULL, 0, &len, err), err, QOR_ERR_INVALID_HEX,
               "hex: invalid hex text: odd length 3");
  /* The length pointer may be NULL. The text is still that of the refusal just before, "hex: ...",
     because reading the holder does not clear it. */
  CHECK(qor_error_text(err, NULL)[0] == 'h');
  CHECK_STATUS(qor_hex_decode("ab", 2, NULL, 0, &len, err), err, QOR_ERR_BUFFER_TOO_SMALL,
               "qor_hex_decode: the result needs 1 bytes, the buffer holds 0");
  /* Two hex digits make one byte. The needed length is reported although the buffer was absent,
     which lets a caller ask for the size first and allocate afterwards. */
  CHECK(len == 1);
  /* An empty result needs no room, so a NULL buffer of capacity 0 succeeds. The holder, which held
     a refusal, has to be back at QOR_OK with an empty text. */
  CHECK_STATUS(qor_hex_decode("", 0, NULL, 0, &len, err), err, QOR_OK, "");
  CHECK(len == 0);
  /* NULL is accepted everywhere a holder goes. */
  CHECK(qor_error_status(NULL) == QOR_OK);
  CHECK(strcmp(qor_error_text(NULL, &len), "") == 0 && len == 0);
  /* Without a holder the text is lost but the returned status is the same. */
  CHECK(qor_hex_decode("zz", 2, NULL, 0, &len, NULL) == QOR_ERR_INVALID_HEX);
  qor_error_free(err);
  /* Freeing NULL does nothing, as with free(). */
  qor_error_free(NULL);
}

/* ---- Arithmetic, the vote message --------------------------------------------------------- */

static void test_thresholds(void) {
  /* stake_floor.json, committee.json and thresholds.json. */
  CHECK(qor_two_thirds_stake_floor(UINT64_C(18446744073709551615)) ==
        UINT64_C(12297829382473034410));
  /* The argument is 2^63 + 1, so doubling it in 64 bits would wrap to 2 and give 0 after dividing
     by 3. The true value is (2^64 + 2) / 3 = 6148914691236517206, with no remainder. */
  CHECK(qor_two_thirds_stake_floor(UINT64_C(9223372036854775809)) == UINT64_C(6148914691236517206));
  /* 2^33 / 3 is 2863311530.67, so this one shows that the result is rounded down. */
  CHECK(qor_two_thirds_stake_floor(UINT64_C(4294967296)) == UINT64_C(2863311530));
  CHECK(qor_half_stake_floor(UINT64_C(18446744073709551615)) == UINT64_C(9223372036854775807));
  /* The three values agree with floor(2n / 3) + 1: 0 gives 1, 3 gives 3, and 4 gives 2 + 1 = 3.
     With no validators the threshold is still 1, never 0. */
  CHECK(qor_equal_stake_supermajority_threshold(0) == 1);
  CHECK(qor_equal_stake_supermajority_threshold(3) == 3);
  CHECK(qor_equal_stake_supermajority_threshold(4) == 3);
  /* Agrees with floor(n / 2) + 1: 2^63 - 1 halves to 2^62 - 1, and one more is 2^62. For 7 it is 3
     + 1 = 4. A negative count gives 1, as the next line checks at the lowest value. */
  CHECK(qor_vesk_quorum(INT64_MAX) == INT64_C(4611686018427387904));
  CHECK(qor_vesk_quorum(INT64_MIN) == 1);
  CHECK(qor_vesk_quorum(7) == 4);
  /* The floor stays at 3 even for the largest count and does not drop below 1 for a negative one. */
  CHECK(qor_vesk_signer_floor(INT64_MAX) == 3);
  CHECK(qor_vesk_signer_floor(-1) == 1);
  /* The four values agree with 0.69 * k rounded up: 5 gives 3.45 and so 4, -100 gives exactly -69,
     and 2^40 gives 758663023165.44 and so 758663023166. The last would expose a loss of precision. */
  CHECK(qor_alpha_for_k(0) == 0);
  CHECK(qor_alpha_for_k(5) == 4);
  CHECK(qor_alpha_for_k(-100) == -69);
  CHECK(qor_alpha_for_k(INT64_C(1099511627776)) == INT64_C(758663023166));
}

static void test_vote_message(qor_error* err) {
  /* A local copy, since the canonical ID is cleared further down. */
  qor_vote_position p = position0();
  uint8_t msg[QOR_VOTE_MESSAGE_SIZE];
  CHECK_STATUS(qor_vote_message(&p, true, msg, err), err, QOR_OK, "");
  CHECK(equal_hex(msg, sizeof msg, kMessage0));
  CHECK_STATUS(qor_vote_message(&p, false, msg, err), err, QOR_OK, "");
  /* The accept flag is the last byte of the message, so an accepting and a rejecting vote for one
     position sign different bytes. */
  CHECK(msg[QOR_VOTE_MESSAGE_SIZE - 1] == 0);
  /* An all-zero canonical ID falls back on the block ID. */
  memset(p.canonical_id, 0, sizeof p.canonical_id);
  CHECK_STATUS(qor_vote_message(&p, true, msg, err), err, QOR_OK, "");
  /* The canonical ID starts at offset 65, after a 21-byte prefix, the chain ID (32), the height
     (8) and the round (4). With that ID cleared, the block ID has to stand in its place. */
  CHECK(memcmp(msg + 65, p.block_id, 32) == 0);
  CHECK_STATUS(qor_vote_message(NULL, true, msg, err), err, QOR_ERR_BAD_ARGUMENT,
               "qor_vote_message: position is NULL");
  CHECK_STATUS(qor_vote_message(&p, true, NULL, err), err, QOR_ERR_BAD_ARGUMENT,
               "qor_vote_message: out is NULL");
}

/* ---- BLS ---------------------------------------------------------------------------------- */

static void test_secret_keys(qor_error* err) {
  /* `bytes` has 33 places so that a key one byte too long can be passed below. */
  uint8_t seed[64], sk[QOR_SECRET_KEY_SIZE], bytes[33];
  size_t n = unhex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", seed, 64);
  CHECK_STATUS(qor_secret_key_from_seed(seed, n, sk, err), err, QOR_OK, "");
  /* This derived key appears again as the second signer in test_batch_verify, written out there as
     the same literal. */
  CHECK(equal_hex(sk, 32, "23360db7e337b0a32b264e06bc11c1b474d16f55665373de1ce93cf15ddb3456"));
  /* Refused with QOR_ERR_PLAIN, a status that carries a text but has an empty name, as the check
     after it shows. */
  CHECK_STATUS(qor_secret_key_from_seed(seed, 31, sk, err), err, QOR_ERR_PLAIN,
               "seed must be at least 32 bytes");
  CHECK(qor_status_name(QOR_ERR_PLAIN)[0] == '\0');
  /* The length is judged before the pointer: NULL with length 0 is a seed that is too short, while
     NULL with length 32 is a bad argument. */
  CHECK_STATUS(qor_secret_key_from_seed(NULL, 0, sk, err), err, QOR_ERR_PLAIN,
               "seed must be at least 32 bytes");
  CHECK_STATUS(qor_secret_key_from_seed(NULL, 32, sk, err), err, QOR_ERR_BAD_ARGUMENT,
               "qor_secret_key_from_seed: seed is NULL");
  CHECK_STATUS(qor_secret_key_from_seed(seed, 32, NULL, err), err, QOR_ERR_BAD_ARGUMENT,
               "qor_secret_key_from_seed: sk_out is NULL");

  n = unhex(kSk0, bytes, sizeof bytes);
  /* Clears the key derived above, so the match two lines on can only come from this call. */
  memset(sk, 0, sizeof sk);
  CHECK_STATUS(qor_secret_key_from_bytes(bytes, n, sk, err), err, QOR_OK, "");
  CHECK(memcmp(sk, bytes, 32) == 0);
  /* r, zero, and lengths other than 32 are refused, the output untouched. */
  n = unhex("73eda753299d7d483339d80809a1d80553bda402fffe5bfeffffffff00000001", bytes, 33);
  /* A fill that the library has no reason to write. If both ends still hold 0xab after the
     refusal, the caller's buffer was left alone. */
  memset(sk, 0xab, sizeof sk);
  CHECK_STATUS(qor_secret_key_from_bytes(bytes, n, sk, err), err,
               QOR_ERR_FAILED_SECRET_KEY_DESERIALIZE, "couldn't deserialize secret key");
  CHECK(sk[0] == 0xab && sk[31] == 0xab);
  memset(bytes, 0, sizeof bytes);
  CHECK_STATUS(qor_secret_key_from_bytes(bytes, 32, sk, err), err,
               QOR_ERR_FAILED_SECRET_KEY_DESERIALIZE, "couldn't deserialize secret key");
  CHECK_STATUS(qor_secret_key_from_bytes(bytes, 33, sk, err), err,
               QOR_ERR_FAILED_SECRET_KEY_DESERIALIZE, "couldn't deserialize secret key");
  /* NULL with length 0 is an empty input and is refused for its length, like any other wrong
     length. Only NULL with a length above 0 is a bad argument, as in the next check. */
  CHECK_STATUS(qor_secret_key_from_bytes(NULL, 0, sk, err), err,
               QOR_ERR_FAILED_SECRET_KEY_DESERIALIZE, "couldn't deserialize secret key");
  CHECK_STATUS(qor_secret_key_from_bytes(NULL, 32, sk, err), err, QOR_ERR_BAD_ARGUMENT,
               "qor_secret_key_from_bytes: bytes is NULL");
  CHECK_STATUS(qor_secret_key_from_bytes(bytes, 32, NULL, err), err, QOR_ERR_BAD_ARGUMENT,
               "qor_secret_key_from_bytes: sk_out is NULL");
}

static void test_sign_and_verify(qor_error* err) {
  uint8_t sk[32], pk[QOR_PUBLIC_KEY_SIZE], sig[QOR_SIGNATURE_SIZE], msg[QOR_VOTE_MESSAGE_SIZE];
  /* 0xc0 followed by zeros is the compressed form of the point at infinity, which test_decoders
     shows is refused as a public key. */
  uint8_t zero_sk[32] = {0}, infinity_pk[48] = {0xc0};
  /* Starts false so that the first verdict, true, has to be written by qor_verify. */
  bool valid = false;
  unhex(kSk0, sk, sizeof sk);
  unhex(kMessage0, msg, sizeof msg);

  CHECK_STATUS(qor_public_key_from_secret_key(sk, pk, err), err, QOR_OK, "");
  CHECK(equal_hex(pk, sizeof pk, kPk0));
  /* A key array of the right size can still hold no valid key. The functions that take one decode
     it again and refuse it with the status qor_secret_key_from_bytes gives. */
  CHECK_STATUS(qor_public_key_from_secret_key(zero_sk, pk, err), err,
               QOR_ERR_FAILED_SECRET_KEY_DESERIALIZE, "couldn't deserialize secret key");
  CHECK_STATUS(qor_public_key_from_secret_key(NULL, pk, err), err, QOR_ERR_BAD_ARGUMENT,
               "qor_public_key_from_secret_key: sk is NULL");
  CHECK_STATUS(qor_public_key_from_secret_key(sk, NULL, err), err, QOR_ERR_BAD_ARGUMENT,
               "qor_public_key_from_secret_key: pk_out is NULL");

  CHECK_STATUS(qor_sign(sk, msg, sizeof msg, sig, err), err, QOR_OK, "");
  CHECK(equal_hex(sig, sizeof sig, kSig0));
  CHECK_STATUS(qor_sign(zero_sk, msg, sizeof msg, sig, err), err,
               QOR_ERR_FAILED_SECRET_KEY_DESERIALIZE, "couldn't deserialize secret key");
  /* NULL is refused here because the length is 1. With length 0 the same NULL is an empty message,
     which is signed further down. */
  CHECK_STATUS(qor_sign(sk, NULL, 1, sig, err), err, QOR_ERR_BAD_ARGUMENT, "qor_sign: msg is NULL");
  CHECK_STATUS(qor_sign(NULL, msg, 1, sig, err), err, QOR_ERR_BAD_ARGUMENT, "qor_sign: sk is NULL");
  CHECK_STATUS(qor_sign(sk, msg, 1, NULL, err), err, QOR_ERR_BAD_ARGUMENT,
               "qor_sign: sig_out is NULL");

  /* Reloads the key and the signature from the constants, so the verification below does not
     depend on what the refused calls above left in the buffers. */
  unhex(kPk0, pk, sizeof pk);
  unhex(kSig0, sig, sizeof sig);
  CHECK_STATUS(qor_verify(pk, sig, msg, sizeof msg, &valid, err), err, QOR_OK, "");
  CHECK(valid);
  /* A verdict is no error: another message, and a key that does not decode, are false. */
  msg[0] ^= 1;
  CHECK_STATUS(qor_verify(pk, sig, msg, sizeof msg, &valid, err), err, QOR_OK, "");
  CHECK(!valid);
  /* The same XOR again puts the message back, so the next false verdict is due to the key alone. */
  msg[0] ^= 1;
  /* Set to true so that the false below has to be stored by the call, even though the key does not
     decode. */
  valid = true;
  CHECK_STATUS(qor_verify(infinity_pk, sig, msg, sizeof msg, &valid, err), err, QOR_OK, "");
  CHECK(!valid);
  /* An empty message is a message: signed and verified as any other. */
  CHECK_STATUS(qor_sign(sk, NULL, 0, sig, err), err, QOR_OK, "");
  CHECK_STATUS(qor_verify(pk, sig, NULL, 0, &valid, err), err, QOR_OK, "");
  /* `sig` now holds the signature of the empty message. The calls after this one only test NULL
     arguments, so kSig0 is not needed again. */
  CHECK(valid);
  CHECK_STATUS(qor_verify(pk, sig, msg, 1, NULL, err), err, QOR_ERR_BAD_ARGUMENT,
               "qor_verify: valid is NULL");
  CHECK_STATUS(qor_verify(NULL, sig, msg, 1, &valid, err), err, QOR_ERR_BAD_ARGUMENT,
               "qor_verify: pk is NULL");
  CHECK_STATUS(qor_verify(pk, NULL, msg, 1, &valid, err), err, QOR_ERR_BAD_ARGUMENT,
               "qor_verify: sig is NULL");
}

static void test_decoders(qor_error* err) {
  /* bls_decode.json: the refusals in the order they are checked. */
  static const struct {
    /* The rows pass through the checks one at a time: 47 bytes and none, 48 bytes without the
       compressed flag (0x17 where 0x97 has it), x = 1 with no point on the curve, infinity, and x
       = 4, a point outside the subgroup. Each row from the third on satisfies the checks before
       its own, so reordering the library's checks would change a status here. */
    const char* hex;
    qor_status status;
    const char* text;
  } keys[] = {
      {"97f1d3a73197d7942695638c4fa9ac0fc3688c4f9774b905a14e3a3f171bac586c55e83ff97a1aeffb3af00a"
       "db22c6",
       QOR_ERR_PUBLIC_KEY_LENGTH, "invalid public key length: expected 48 bytes but got 47"},
      {"", QOR_ERR_PUBLIC_KEY_LENGTH, "invalid public key length: expected 48 bytes but got 0"},
      {"17f1d3a73197d7942695638c4fa9ac0fc3688c4f9774b905a14e3a3f171bac586c55e83ff97a1aeffb3af00a"
       "db22c6bb",
       QOR_ERR_PUBLIC_KEY_ENCODING, "couldn't decompress public key: bad encoding"},
      {"800000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "000001",
       QOR_ERR_PUBLIC_KEY_NOT_ON_CURVE, "couldn't decompress public key: point not on curve"},
      {"c00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "000000",
       QOR_ERR_PUBLIC_KEY_INFINITY, "invalid public key: point at infinity"},
      {"800000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "000004",
       QOR_ERR_PUBLIC_KEY_NOT_IN_GROUP, "invalid public key: point not in the G1 subgroup"},
  };
  /* 100 bytes hold both kinds of input used below, the 48-byte keys and the 96-byte signatures. */
  uint8_t bytes[100], pk[48], sig[96];
  size_t i, n;
  for (i = 0; i < sizeof keys / sizeof keys[0]; ++i) {
    n = unhex(keys[i].hex, bytes, sizeof bytes);
    /* Filled afresh for each row, so the check after the call shows that a refused key writes
       nothing at the start of the output. */
    memset(pk, 0xab, sizeof pk);
    CHECK_STATUS(qor_public_key_from_bytes(bytes, n, pk, err), err, keys[i].status, keys[i].text);
    CHECK(pk[0] == 0xab);
  }
  n = unhex(kPk1, bytes, sizeof bytes);
  CHECK_STATUS(qor_public_key_from_bytes(bytes, n, pk, err), err, QOR_OK, "");
  /* An accepted key comes back in the same compressed bytes it was given in. */
  CHECK(memcmp(pk, bytes, 48) == 0);
  CHECK_STATUS(qor_public_key_from_bytes(NULL, 48, pk, err), err, QOR_ERR_BAD_ARGUMENT,
               "qor_public_key_from_bytes: bytes is NULL");
  CHECK_STATUS(qor_public_key_from_bytes(bytes, 48, NULL, err), err, QOR_ERR_BAD_ARGUMENT,
               "qor_public_key_from_bytes: pk_out is NULL");

  n = unhex(kSig0, bytes, sizeof bytes);
  CHECK_STATUS(qor_signature_from_bytes(bytes, n, sig, err), err, QOR_OK, "");
  CHECK(memcmp(sig, bytes, 96) == 0);
  /* A wrong length and an undecodable point share this status for signatures, whereas the public
     key decoder has a separate status for length. A point that decodes but lies outside the
     subgroup gets QOR_ERR_INVALID_SIGNATURE instead, as checked below. */
  CHECK_STATUS(qor_signature_from_bytes(bytes, 95, sig, err), err,
               QOR_ERR_FAILED_SIGNATURE_DECOMPRESS, "couldn't decompress signature");
  memset(bytes, 0, 96);
  /* 0x80 is the flag of the compressed form. The first 48 bytes of a compressed G2 point hold the
     coefficient of u and the other 48 the constant part, so a 1 in byte 47 makes x = u. */
  bytes[0] = 0x80;
  bytes[47] = 1; /* x = u: on the curve, outside the subgroup */
  CHECK_STATUS(qor_signature_from_bytes(bytes, 96, sig, err), err, QOR_ERR_INVALID_SIGNATURE,
               "invalid signature");
  memset(bytes, 0, 96);
  bytes[0] = 0xc0; /* the point at infinity decodes */
  /* This is where signatures differ from public keys: the key decoder refuses the point at
     infinity, and the signature decoder accepts it. */
  CHECK_STATUS(qor_signature_from_bytes(bytes, 96, sig, err), err, QOR_OK, "");
  CHECK_STATUS(qor_signature_from_bytes(NULL, 96, sig, err), err, QOR_ERR_BAD_ARGUMENT,
               "qor_signature_from_bytes: bytes is NULL");
  CHECK_STATUS(qor_signature_from_bytes(bytes, 96, NULL, err), err, QOR_ERR_BAD_ARGUMENT,
               "qor_signature_from_bytes: sig_out is NULL");
}

static void test_batch_verify(qor_error* err) {
  /* Four entries over one message by two signers; entry 2 signs another message. */
  uint8_t sks[2][32], pks[4 * 48], sigs[4 * 96], msg[] = "batch", other[] = "other";
  /* 99 is larger than any count used here, so a result that was never stored cannot pass for an
     answer. */
  size_t first = 99, i;
  qor_context* ctx = NULL;
  unhex(kSk0, sks[0], 32);
  unhex("23360db7e337b0a32b264e06bc11c1b474d16f55665373de1ce93cf15ddb3456", sks[1], 32);
  for (i = 0; i < 4; ++i) {
    /* The signers alternate 0, 1, 0, 1. Entry 2 belongs to signer 0 and signs "other", so its key
       is good and only its signature does not fit "batch". */
    CHECK(qor_public_key_from_secret_key(sks[i % 2], pks + 48 * i, NULL) == QOR_OK);
    CHECK(qor_sign(sks[i % 2], i == 2 ? other : msg, 5, sigs + 96 * i, NULL) == QOR_OK);
  }
  CHECK_STATUS(qor_batch_verify(msg, 5, pks, sigs, 2, NULL, &first, err), err, QOR_OK, "");
  /* When every entry is valid the result equals the count, here 2. A caller has to compare it with
     the count; reading 0 as success would be wrong. */
  CHECK(first == 2);
  CHECK_STATUS(qor_batch_verify(msg, 5, pks, sigs, 4, NULL, &first, err), err, QOR_OK, "");
  CHECK(first == 2);
  CHECK_STATUS(qor_batch_verify(msg, 5, NULL, NULL, 0, NULL, &first, err), err, QOR_OK, "");
  /* With no entries the result is 0, which is again the count, and the two arrays may be NULL. */
  CHECK(first == 0);
  /* On a context's threads, the same answers. */
  CHECK_STATUS(qor_context_new(3, &ctx, err), err, QOR_OK, "");
  CHECK_STATUS(qor_batch_verify(msg, 5, pks, sigs, 4, ctx, &first, err), err, QOR_OK, "");
  CHECK(first == 2);
  pks[48 * 3] ^= 0x40; /* a key that no longer decodes counts as invalid where it stands */
  /* Starts at entry 2 (2 * 48 = 96 and 2 * 96 = 192) and checks against "other", which entry 2 did
     sign. The first invalid one is therefore entry 3, reported as 1 because the index counts from
     the arrays passed in. */
  CHECK_STATUS(qor_batch_verify(other, 5, pks + 96, sigs + 192, 2, ctx, &first, err), err, QOR_OK,
               "");
  CHECK(first == 1);
  qor_context_free(ctx);
  /* Freeing a NULL context does nothing. */
  qor_context_free(NULL);

  CHECK_STATUS(qor_batch_verify(msg, 5, NULL, sigs, 1, NULL, &first, err), err,
               QOR_ERR_BAD_ARGUMENT, "qor_batch_verify: public_keys is NULL");
  CHECK_STATUS(qor_batch_verify(msg, 5, pks, NULL, 1, NULL, &first, err), err, QOR_ERR_BAD_ARGUMENT,
               "qor_batch_verify: signatures is NULL");
  CHECK_STATUS(qor_batch_verify(msg, 5, pks, sigs, 1, NULL, NULL, err), err, QOR_ERR_BAD_ARGUMENT,
               "qor_batch_verify: first_invalid is NULL");
  CHECK_STATUS(qor_batch_verify(NULL, 5, pks, sigs, 1, NULL, &first, err), err,
               QOR_ERR_BAD_ARGUMENT, "qor_batch_verify: msg is NULL");
  /* At 48 bytes a key, this many keys would take more bytes than size_t can count. The call
     refuses the count before it reads the short arrays given here. */
  CHECK_STATUS(qor_batch_verify(msg, 5, pks, sigs, SIZE_MAX / 2, NULL, &first, err), err,
               QOR_ERR_BAD_ARGUMENT, "qor_batch_verify: count is too large");
  CHECK_STATUS(qor_context_new(1, NULL, err), err, QOR_ERR_BAD_ARGUMENT,
               "qor_context_new: out is NULL");
}

/* ---- Identifiers, cb58, hex --------------------------------------------------------------- */

static void test_node_ids(qor_error* err) {
  uint8_t node[20], back[20];
  char text[QOR_NODE_ID_STRING_SIZE], json[QOR_NODE_ID_JSON_SIZE];
  size_t len = 0;
  const char* s;
  memset(node, 0xff, sizeof node);
  CHECK_STATUS(qor_node_id_string(node, text, &len, err), err, QOR_OK, "");
  /* The text ends in a NUL and `len` leaves that NUL out, unlike the results of qor_cb58_encode,
     which have no terminator. */
  CHECK(strcmp(text, "NodeID-QLbz7JHiBTspS962RLKV8GndWFwdYhk6V") == 0 && len == strlen(text));
  CHECK_STATUS(qor_node_id_json(node, json, &len, err), err, QOR_OK, "");
  CHECK(strcmp(json, "\"NodeID-QLbz7JHiBTspS962RLKV8GndWFwdYhk6V\"") == 0 && len == strlen(json));
  /* The length is optional for this fixed-size text. For results of variable length a NULL out_len
     is a bad argument, as test_cb58_and_hex checks. */
  CHECK_STATUS(qor_node_id_string(node, text, NULL, err), err, QOR_OK, "");
  CHECK_STATUS(qor_node_id_string(NULL, text, &len, err), err, QOR_ERR_BAD_ARGUMENT,
               "qor_node_id_string: node_id is NULL");
  CHECK_STATUS(qor_node_id_json(node, NULL, &len, err), err, QOR_ERR_BAD_ARGUMENT,
               "qor_node_id_json: out is NULL");

  s = "NodeID-111111126DzLvVpBBbrzgVAVXctcHw";
  CHECK_STATUS(qor_node_id_from_string(s, strlen(s), back, err), err, QOR_OK, "");
  CHECK(equal_hex(back, 20, "0000000000000002000000000000000000000000"));
  /* The valid text from above with its last character changed from w to x, which breaks the
     checksum and leaves the prefix and digits acceptable. */
  s = "NodeID-111111126DzLvVpBBbrzgVAVXctcHx";
  CHECK_STATUS(qor_node_id_from_string(s, strlen(s), back, err), err, QOR_ERR_BAD_CHECKSUM,
               "invalid input checksum");
  s = "111111126DzLvVpBBbrzgVAVXctcHw";
  CHECK_STATUS(qor_node_id_from_string(s, strlen(s), back, err), err, QOR_ERR_MISSING_PREFIX,
               "ID: 111111126DzLvVpBBbrzgVAVXctcHw is missing the prefix: NodeID-");
  /* A Base58 failure inside cb58 is the outer layer's: ErrBase58Decoding. */
  s = "NodeID-";
  CHECK_STATUS(qor_node_id_from_string(s, strlen(s), back, err), err, QOR_ERR_BASE58_DECODING,
               "base58 decoding error: zero length string");
  s = "NodeID-11111111111111111115w8ZV2";
  /* The prefix, the digits and the checksum are all good here. What fails is the payload, 19 bytes
     where a node ID has 20. */
  CHECK_STATUS(qor_node_id_from_string(s, strlen(s), back, err), err, QOR_ERR_INVALID_HASH_LEN,
               "invalid hash length: expected 20 bytes but got 19");
  /* NULL with length 0 is an empty text. It appears as nothing between "ID:" and "is", which
     leaves the two spaces in the message. */
  CHECK_STATUS(qor_node_id_from_string(NULL, 0, back, err), err, QOR_ERR_MISSING_PREFIX,
               "ID:  is missing the prefix: NodeID-");
  CHECK_STATUS(qor_node_id_from_string(NULL, 3, back, err), err, QOR_ERR_BAD_ARGUMENT,
               "qor_node_id_from_string: text is NULL");

  /* UnmarshalJSON in place: null keeps it, a short or unquoted text leaves it, a bad text inside
   * the quotes zeroes it. */
  memset(node, 0xab, sizeof node);
  CHECK_STATUS(qor_node_id_unmarshal_json("null", 4, node, err), err, QOR_OK, "");
  CHECK(node[0] == 0xab);
  /* The quotes and the bare prefix make 1 + 7 + 1 = 9 characters, and more than 9 are required, so
     this is the longest input refused for its length. */
  CHECK_STATUS(qor_node_id_unmarshal_json("\"NodeID-\"", 9, node, err), err, QOR_ERR_SHORT_NODE_ID,
               "insufficient NodeID length: expected to be > 9");
  CHECK(node[0] == 0xab);
  /* Ten characters, just enough to pass the length test, so the absent quotes are what is
     reported. */
  CHECK_STATUS(qor_node_id_unmarshal_json("NodeID-111", 10, node, err), err, QOR_ERR_MISSING_QUOTES,
               "first and last characters should be quotes");
  CHECK(node[0] == 0xab);
  s = "\"NodeID-111111126DzLvVpBBbrzgVAVXctcHx\"";
  CHECK_STATUS(qor_node_id_unmarshal_json(s, strlen(s), node, err), err, QOR_ERR_BAD_CHECKSUM,
               "invalid input checksum");
  /* Unlike the two refusals before it, this one changed the node ID. A caller that needs the old
     value after a failure has to keep a copy. */
  CHECK(equal_hex(node, 20, "0000000000000000000000000000000000000000"));
  s = "\"NodeID-111111126DzLvVpBBbrzgVAVXctcHw\"";
  CHECK_STATUS(qor_node_id_unmarshal_json(s, strlen(s), node, err), err, QOR_OK, "");
  CHECK(equal_hex(node, 20, "0000000000000002000000000000000000000000"));
  CHECK_STATUS(qor_node_id_unmarshal_json(s, strlen(s), NULL, err), err, QOR_ERR_BAD_ARGUMENT,
               "qor_node_id_unmarshal_json: node_id is NULL");
}

static void test_short_ids(qor_error* err) {
  uint8_t id[20], bytes[32];
  const char* s = "111111126DzLvVpBBbrzgVAVXctcHw";
  CHECK_STATUS(qor_short_id_from_string(s, strlen(s), id, err), err, QOR_OK, "");
  /* The same 20 bytes as the node ID text gives in test_node_ids: a node ID's text is this text
     with "NodeID-" in front. */
  CHECK(equal_hex(id, 20, "0000000000000002000000000000000000000000"));
  s = "NodeID-111111126DzLvVpBBbrzgVAVXctcHw";
  CHECK_STATUS(qor_short_id_from_string(s, strlen(s), id, err), err, QOR_ERR_BASE58_DECODING,
               "base58 decoding error: Invalid base58 digit ('I')");
  CHECK_STATUS(qor_short_id_from_prefixed_string(s, strlen(s), "NodeID-", 7, id, err), err, QOR_OK,
               "");
  CHECK(equal_hex(id, 20, "0000000000000002000000000000000000000000"));
  /* s + 7 steps over "NodeID-", leaving a valid text that lacks the prefix asked for. */
  CHECK_STATUS(qor_short_id_from_prefixed_string(s + 7, strlen(s) - 7, "P-", 2, id, err), err,
               QOR_ERR_MISSING_PREFIX,
               "ID: 111111126DzLvVpBBbrzgVAVXctcHw is missing the prefix: P-");
  /* A NULL prefix of length 0 means no prefix, so this behaves like qor_short_id_from_string. With
     length 2, as in the next call, NULL is a bad argument. */
  CHECK_STATUS(qor_short_id_from_prefixed_string(s + 7, strlen(s) - 7, NULL, 0, id, err), err,
               QOR_OK, "");
  CHECK_STATUS(qor_short_id_from_prefixed_string(s, strlen(s), NULL, 2, id, err), err,
               QOR_ERR_BAD_ARGUMENT, "qor_short_id_from_prefixed_string: prefix is NULL");
  memset(bytes, 7, sizeof bytes);
  CHECK_STATUS(qor_to_short_id(bytes, 20, id, err), err, QOR_OK, "");
  CHECK(memcmp(id, bytes, 20) == 0);
  CHECK_STATUS(qor_to_short_id(bytes, 32, id, err), err, QOR_ERR_INVALID_HASH_LEN,
               "invalid hash length: expected 20 bytes but got 32");
  /* The length test comes first here too: NULL with length 0 is a hash of the wrong length, not a
     bad argument. */
  CHECK_STATUS(qor_to_short_id(NULL, 0, id, err), err, QOR_ERR_INVALID_HASH_LEN,
               "invalid hash length: expected 20 bytes but got 0");
  CHECK_STATUS(qor_to_short_id(bytes, 20, NULL, err), err, QOR_ERR_BAD_ARGUMENT,
               "qor_to_short_id: short_id_out is NULL");
}

static void test_cb58_and_hex(qor_error* err) {
  char text[64];
  uint8_t bytes[64];
  size_t len = 0;
  const uint8_t abc[] = {'a', 'b', 'c'};
  /* cb58.json: "abc" is 4h3cAa8JbE, ten characters; like every result of variable length it
   * needs exactly *out_len bytes, with no NUL after it. */
  CHECK_STATUS(qor_cb58_encode(abc, 3, NULL, 0, &len, err), err, QOR_ERR_BUFFER_TOO_SMALL,
               "qor_cb58_encode: the result needs 10 bytes, the buffer holds 0");
  /* The size is reported although there was no buffer. A first call with NULL and 0 is how a
     caller learns how much to allocate. */
  CHECK(len == 10);
  /* Filled with a known character so that the checks below can see both a partial write and a byte
     written past the end. */
  memset(text, 'x', sizeof text);
  CHECK_STATUS(qor_cb58_encode(abc, 3, text, 9, &len, err), err, QOR_ERR_BUFFER_TOO_SMALL,
               "qor_cb58_encode: the result needs 10 bytes, the buffer holds 9");
  /* One byte short and nothing is written: the first character is still x, so a caller never sees
     a cut-off text. */
  CHECK(len == 10 && text[0] == 'x');
  CHECK_STATUS(qor_cb58_encode(abc, 3, text, 10, &len, err), err, QOR_OK, "");
  /* Compares 11 bytes: the ten of the result and the x after them, which proves that no NUL was
     added. */
  CHECK(len == 10 && memcmp(text, "4h3cAa8JbEx", 11) == 0);
  CHECK_STATUS(qor_cb58_encode(NULL, 0, text, sizeof text, &len, err), err, QOR_OK, "");
  /* An empty input is valid. Its text encodes the checksum alone, which takes six characters. */
  CHECK(len == 6 && memcmp(text, "45PJLL", 6) == 0);
  CHECK_STATUS(qor_cb58_encode(abc, 3, text, sizeof text, NULL, err), err, QOR_ERR_BAD_ARGUMENT,
               "qor_cb58_encode: out_len is NULL");
  /* NULL with a capacity above 0 is a bad argument. Only NULL with capacity 0 asks for the size. */
  CHECK_STATUS(qor_cb58_encode(abc, 3, NULL, 5, &len, err), err, QOR_ERR_BAD_ARGUMENT,
               "qor_cb58_encode: out is NULL");

  CHECK_STATUS(qor_cb58_decode("4h3cAa8JbE", 10, bytes, 2, &len, err), err,
               QOR_ERR_BUFFER_TOO_SMALL,
               "qor_cb58_decode: the result needs 3 bytes, the buffer holds 2");
  CHECK(len == 3);
  CHECK_STATUS(qor_cb58_decode("4h3cAa8JbE", 10, bytes, 3, &len, err), err, QOR_OK, "");
  CHECK(len == 3 && memcmp(bytes, abc, 3) == 0);
  CHECK_STATUS(qor_cb58_decode("4h3cAa8JbF", 10, bytes, 3, &len, err), err, QOR_ERR_BAD_CHECKSUM,
               "invalid input checksum");
  /* Each leading 1 in Base58 stands for a zero byte, so "111" decodes to three bytes, fewer than
     the checksum needs. */
  CHECK_STATUS(qor_cb58_decode("111", 3, bytes, 3, &len, err), err, QOR_ERR_MISSING_CHECKSUM,
               "input string is smaller than the checksum size");
  /* The two bytes c3 a9 lie above 0x7f, and the length of 6 counts bytes, not characters. */
  CHECK_STATUS(qor_cb58_decode("4h3c\xc3\xa9", 6, bytes, 3, &len, err), err,
               QOR_ERR_BASE58_DECODING, "base58 decoding error: High-bit set on invalid digit");
  CHECK_STATUS(qor_cb58_decode(NULL, 0, bytes, 3, &len, err), err, QOR_ERR_BASE58_DECODING,
               "base58 decoding error: zero length string");
  /* A text may hold NUL bytes; the error text quotes them as they are. */
  CHECK_STATUS(qor_cb58_decode("4h\0c", 4, bytes, 3, &len, err), err, QOR_ERR_BASE58_DECODING,
               "base58 decoding error: Invalid base58 digit ('\\x00')");

  /* Upper-case and lower-case digits are both accepted, even mixed in one text. */
  CHECK_STATUS(qor_hex_decode("00FF10ab", 8, bytes, sizeof bytes, &len, err), err, QOR_OK, "");
  CHECK(len == 4 && bytes[1] == 0xff && bytes[3] == 0xab);
  /* A 0x prefix is not part of the format: the 0 is a digit, and the x at offset 1 is refused. */
  CHECK_STATUS(qor_hex_decode("0x00", 4, bytes, sizeof bytes, &len, err), err, QOR_ERR_INVALID_HEX,
               "hex: invalid hex text: bad digit at offset 1");
  CHECK_STATUS(qor_hex_decode(NULL, 2, bytes, sizeof bytes, &len, err), err, QOR_ERR_BAD_ARGUMENT,
               "qor_hex_decode: text is NULL");
}

/* ---- Certificates, key tables, verification ------------------------------------------------ */

static void test_cert_codec(qor_error* err) {
  /* `wire` is larger than the 401 bytes of the certificate, which leaves room for the extra byte
     stored at wire[n] further down. */
  uint8_t wire[512], out[512];
  size_t n = unhex(kWire1, wire, sizeof wire), len = 0;
  qor_cert* cert = (qor_cert*)&n; /* refusals set *out to NULL */
  qor_cert_header h;
  qor_vote v;

  CHECK_STATUS(qor_cert_unmarshal(wire, n, &cert, err), err, QOR_OK, "");
  CHECK(cert != NULL);
  CHECK_STATUS(qor_cert_get_header(cert, &h, err), err, QOR_OK, "");
  CHECK(h.version == QOR_QC_VERSION && h.qc_type == QOR_QC_FINALITY && h.tier == QOR_TIER_ORRIN);
  /* The height is 0x0102030405060708 and the round 0x090a0b0c, both with eight or four different
     bytes, so a wrong byte order or offset in the decoder would change the numbers. */
  CHECK(h.threshold == 1 && h.position.height == UINT64_C(72623859790382856));
  CHECK(h.position.round == 151653132 && h.position.chain_id[0] == 0x01);
  CHECK(qor_cert_vote_count(cert) == 1);
  CHECK_STATUS(qor_cert_get_vote(cert, 0, &v, err), err, QOR_OK, "");
  CHECK(equal_hex(v.node_id, 20, kNode1) && v.accept && v.signature_len == 96);
  /* The only vote is the last thing in the encoding and its signature is the last field of the
     vote, so it is the final 96 bytes. */
  CHECK(memcmp(v.signature, wire + n - 96, 96) == 0);
  CHECK_STATUS(qor_cert_get_vote(cert, 1, &v, err), err, QOR_ERR_BAD_ARGUMENT,
               "qor_cert_get_vote: index 1 is beyond the last of 1 votes");

  CHECK_STATUS(qor_cert_marshal(cert, NULL, 0, &len, err), err, QOR_ERR_BUFFER_TOO_SMALL,
               "qor_cert_marshal: the result needs 401 bytes, the buffer holds 0");
  /* Asking for the size gives back the length of the input, 401. The next call then proves the
     round trip byte for byte. */
  CHECK(len == n);
  CHECK_STATUS(qor_cert_marshal(cert, out, sizeof out, &len, err), err, QOR_OK, "");
  CHECK(len == n && memcmp(out, wire, n) == 0);
  /* For marshalling, a NULL certificate is the nil-cert error and not a bad argument.
     qor_cert_get_header and qor_cert_get_vote treat NULL as a bad argument. */
  CHECK_STATUS(qor_cert_marshal(NULL, out, sizeof out, &len, err), err, QOR_ERR_QC_NIL,
               "chain: nil quorum cert");
  qor_cert_free(cert);

  /* The layout's refusals; *out is NULL after each. */
  cert = (qor_cert*)&n;
  CHECK_STATUS(qor_cert_unmarshal(wire, 3, &cert, err), err, QOR_ERR_QC_HEADER_TRUNCATED,
               "chain: quorum cert encoding shorter than its 280-byte header: input ends at offset "
               "3");
  CHECK(cert == NULL);
  CHECK_STATUS(qor_cert_unmarshal(NULL, 0, &cert, err), err, QOR_ERR_QC_HEADER_TRUNCATED,
               "chain: quorum cert encoding shorter than its 280-byte header: input ends at offset "
               "0");
  wire[n] = 0;
  /* One byte more than the certificate needs. The whole input has to be used up, so a caller must
     pass the exact length and not the size of its buffer. */
  CHECK(qor_cert_unmarshal(wire, n + 1, &cert, err) == QOR_ERR_QC_TRAILING_BYTES && cert == NULL);
  /* With the last byte cut off, the vote declares 96 bytes of signature and only 95 remain, which
     is reported as a signature length error and not as a truncated vote. */
  CHECK(qor_cert_unmarshal(wire, n - 1, &cert, err) == QOR_ERR_QC_SIGNATURE_LENGTH);
  /* 290 is ten bytes into the vote, in the middle of its node ID, so the fixed part of the vote is
     incomplete. */
  CHECK(qor_cert_unmarshal(wire, 290, &cert, err) == QOR_ERR_QC_VOTE_TRUNCATED);
  /* The accept byte is at 280 + 20 = 300. Only 0 and 1 are decoded, so one vote cannot have two
     encodings. The changed byte stays in `wire`, which from here on serves only for refusals and
     as filler. */
  wire[300] = 2;
  CHECK(qor_cert_unmarshal(wire, n, &cert, err) == QOR_ERR_QC_ACCEPT_BYTE);
  CHECK_STATUS(qor_cert_unmarshal(NULL, 5, &cert, err), err, QOR_ERR_BAD_ARGUMENT,
               "qor_cert_unmarshal: wire is NULL");
  CHECK_STATUS(qor_cert_unmarshal(wire, n, NULL, err), err, QOR_ERR_BAD_ARGUMENT,
               "qor_cert_unmarshal: out is NULL");

  /* A certificate made field by field, with votes of any signature length. */
  memset(&h, 0, sizeof h);
  /* Values that differ from the ones a valid certificate uses. Building and marshalling take them
     as they are, so these calls check the form and leave the judgement to verification. */
  h.version = 7;
  h.tier = 200;
  CHECK_STATUS(qor_cert_new(&h, &cert, err), err, QOR_OK, "");
  /* The first 20 bytes of `wire` serve as the node ID in both votes. The same voter twice is
     accepted while building, and NULL with length 0 is an empty signature. */
  CHECK_STATUS(qor_cert_add_vote(cert, wire, false, NULL, 0, err), err, QOR_OK, "");
  CHECK_STATUS(qor_cert_add_vote(cert, wire, true, wire, 3, err), err, QOR_OK, "");
  CHECK(qor_cert_vote_count(cert) == 2);
  CHECK_STATUS(qor_cert_marshal(cert, out, sizeof out, &len, err), err, QOR_OK, "");
  /* The votes take 20 + 1 + 4 = 25 bytes with no signature and 28 with three bytes of it, so 333
     in all. The version ends at byte 1, the tier is byte 3, and byte 279 is the low byte of the
     vote count, the last field of the header. */
  CHECK(len == 280 + 25 + 28 && out[1] == 7 && out[3] == 200 && out[279] == 2);
  CHECK_STATUS(qor_cert_get_vote(cert, 0, &v, err), err, QOR_OK, "");
  CHECK(!v.accept && v.signature_len == 0);
  CHECK_STATUS(qor_cert_add_vote(cert, NULL, true, wire, 3, err), err, QOR_ERR_BAD_ARGUMENT,
               "qor_cert_add_vote: node_id is NULL");
  CHECK_STATUS(qor_cert_add_vote(cert, wire, true, NULL, 3, err), err, QOR_ERR_BAD_ARGUMENT,
               "qor_cert_add_vote: signature is NULL");
  CHECK_STATUS(qor_cert_add_vote(NULL, wire, true, wire, 3, err), err, QOR_ERR_BAD_ARGUMENT,
               "qor_cert_add_vote: cert is NULL");
  CHECK_STATUS(qor_cert_get_header(NULL, &h, err), err, QOR_ERR_BAD_ARGUMENT,
               "qor_cert_get_header: cert is NULL");
  CHECK_STATUS(qor_cert_get_header(cert, NULL, err), err, QOR_ERR_BAD_ARGUMENT,
               "qor_cert_get_header: out is NULL");
  CHECK_STATUS(qor_cert_get_vote(NULL, 0, &v, err), err, QOR_ERR_BAD_ARGUMENT,
               "qor_cert_get_vote: cert is NULL");
  CHECK_STATUS(qor_cert_marshal(cert, out, sizeof out, NULL, err), err, QOR_ERR_BAD_ARGUMENT,
               "qor_cert_marshal: out_len is NULL");
  /* There is no holder in this call to report through, so a NULL certificate simply counts no
     votes. */
  CHECK(qor_cert_vote_count(NULL) == 0);
  qor_cert_free(cert);
  qor_cert_free(NULL);
  /* Points at something that is not a certificate and is never followed. It is there so that the
     check below can see *out being set to NULL by a refusal. */
  cert = (qor_cert*)&n;
  CHECK_STATUS(qor_cert_new(NULL, &cert, err), err, QOR_ERR_BAD_ARGUMENT,
               "qor_cert_new: header is NULL");
  CHECK(cert == NULL);
}

static void test_key_tables(qor_error* err) {
  uint8_t nodes[2 * 20], pks[2 * 48], sks[2 * 32];
  /* Any non-NULL value would do: it is replaced by the first call and never followed. */
  qor_key_table* table = (qor_key_table*)&err;
  unhex(kNode1, nodes, 20);
  /* Both entries name the same node with different keys. A call with count 1 reads only the first
     and succeeds, and the same arrays with count 2 are refused as a duplicate. */
  unhex(kNode1, nodes + 20, 20);
  unhex(kPk1, pks, 48);
  unhex(kPk0, pks + 48, 48);
  CHECK_STATUS(qor_key_table_from_compressed(nodes, pks, 1, &table, err), err, QOR_OK, "");
  CHECK(table != NULL);
  qor_key_table_free(table);
  CHECK_STATUS(qor_key_table_from_compressed(nodes, pks, 2, &table, err), err,
               QOR_ERR_KEY_TABLE_DUPLICATE_NODE,
               "chain: key table lists a node twice: node NodeID-1111111YcVfxkQb6JRzqk5kGjHhsR");
  CHECK(table == NULL);
  /* A key refused inside the table: the outer text, the public key's status. */
  memset(pks + 48, 0, 48);
  pks[48] = 0xc0;
  /* Byte 7 of the second node ID goes from 1 to 2, so the nodes differ and the refusal below comes
     from the key and not from a duplicate. */
  nodes[20 + 7] = 2;
  CHECK_STATUS(
      qor_key_table_from_compressed(nodes, pks, 2, &table, err), err, QOR_ERR_PUBLIC_KEY_INFINITY,
      "chain: public key of node NodeID-111111126DzLvVpBBbrzgVAVXctcHw: invalid public key: "
      "point at infinity");
  /* An empty table is allowed, and the arrays may then be NULL. It is still a handle that has to
     be freed. */
  CHECK_STATUS(qor_key_table_from_compressed(NULL, NULL, 0, &table, err), err, QOR_OK, "");
  qor_key_table_free(table);
  CHECK_STATUS(qor_key_table_from_compressed(NULL, pks, 1, &table, err), err, QOR_ERR_BAD_ARGUMENT,
               "qor_key_table_from_compressed: node_ids is NULL");
  CHECK_STATUS(qor_key_table_from_compressed(nodes, NULL, 1, &table, err), err,
               QOR_ERR_BAD_ARGUMENT, "qor_key_table_from_compressed: the keys are NULL");
  /* The node IDs alone, at 20 bytes each, would come to about half of SIZE_MAX. The keys, at 48
     bytes each, would pass SIZE_MAX, so the limit has to be tested against the larger entry. */
  CHECK_STATUS(qor_key_table_from_compressed(nodes, pks, SIZE_MAX / 40, &table, err), err,
               QOR_ERR_BAD_ARGUMENT, "qor_key_table_from_compressed: count is too large");
  CHECK_STATUS(qor_key_table_from_compressed(nodes, pks, 1, NULL, err), err, QOR_ERR_BAD_ARGUMENT,
               "qor_key_table_from_compressed: out is NULL");

  unhex(kSk0, sks, 32);
  memset(sks + 32, 0, 32); /* zero decodes to no key */
  /* With count 1 only the first secret key is read, so the unusable second one does no harm until
     the next call asks for two. */
  CHECK_STATUS(qor_key_table_from_secret_keys(nodes, sks, 1, &table, err), err, QOR_OK, "");
  qor_key_table_free(table);
  CHECK_STATUS(
      qor_key_table_from_secret_keys(nodes, sks, 2, &table, err), err, QOR_ERR_KEY_TABLE_ABSENT_KEY,
      "chain: key table entry has no public key: node NodeID-111111126DzLvVpBBbrzgVAVXctcHw");
  CHECK_STATUS(qor_key_table_from_secret_keys(nodes, NULL, 1, &table, err), err,
               QOR_ERR_BAD_ARGUMENT, "qor_key_table_from_secret_keys: the keys are NULL");
  qor_key_table_free(NULL);
}

static void test_verification(qor_error* err) {
  uint8_t wire[512], node[20], pk[48], sk[32], msg[QOR_VOTE_MESSAGE_SIZE], sig[96];
  size_t n = unhex(kWire1, wire, sizeof wire);
  qor_cert *cert = NULL, *mine = NULL;
  qor_key_table *table = NULL, *signers = NULL;
  qor_context* ctx = NULL;
  qor_cert_header h;
  const qor_cert* many[3];
  qor_status statuses[3];
  /* Entry 1 stays NULL until near the end of the test, which checks that a single verdict may go
     without a holder while its neighbours have one. */
  qor_error* errors[3] = {NULL, NULL, NULL};

  unhex(kNode1, node, 20);
  unhex(kPk1, pk, 48);
  /* Setup calls pass no holder and are only checked for their status, which keeps `err` for the
     calls under test. */
  CHECK(qor_cert_unmarshal(wire, n, &cert, NULL) == QOR_OK);
  CHECK(qor_key_table_from_compressed(node, pk, 1, &table, NULL) == QOR_OK);
  CHECK(qor_context_new(2, &ctx, NULL) == QOR_OK);

  CHECK_STATUS(qor_cert_verify(cert, table, 0, NULL, err), err, QOR_OK, "");
  /* Another third argument and a context in place of NULL leave the verdict as it was. */
  CHECK_STATUS(qor_cert_verify(cert, table, 5, ctx, err), err, QOR_OK, "");
  CHECK_STATUS(qor_cert_verify(NULL, table, 0, NULL, err), err, QOR_ERR_QC_NIL,
               "chain: nil quorum cert");
  /* Without a key table there is nothing to check signatures against, so the result is a refusal
     and never a pass. */
  CHECK_STATUS(qor_cert_verify(cert, NULL, 0, ctx, err), err, QOR_ERR_QC_VERIFIER_NIL,
               "chain: vote verifier is nil; cannot verify a cert's signatures \xe2\x80\x94 fail "
               "closed");

  /* The caller's quorum and tier decide, whatever the certificate declares about itself. */
  CHECK_STATUS(qor_cert_verify_for_policy(cert, table, 0, 1, QOR_TIER_ORRIN, NULL, err), err,
               QOR_OK, "");
  /* The certificate declares a threshold of 1 and meets it, which is why qor_cert_verify accepts
     it. The caller asks for 3, and one vote does not reach that. */
  CHECK_STATUS(qor_cert_verify_for_policy(cert, table, 0, 3, QOR_TIER_ORRIN, ctx, err), err,
               QOR_ERR_QC_BELOW_REQUIRED_THRESHOLD,
               "chain: distinct accept votes below the required quorum threshold: have 1 need 3");
  CHECK_STATUS(qor_cert_verify_for_policy(cert, table, 0, 1, QOR_TIER_VESK, NULL, err), err,
               QOR_ERR_QC_TIER_NOT_ACCEPTED,
               "chain: quorum cert finality tier is not the accepted tier: tier=orrin want vesk");
  /* A required threshold of 0 would be met by no votes at all, so it is refused instead of
     accepting everything. */
  CHECK_STATUS(qor_cert_verify_for_policy(cert, table, 0, 0, QOR_TIER_ORRIN, NULL, err), err,
               QOR_ERR_QC_POLICY_THRESHOLD_ZERO, "chain: required quorum threshold is zero");
  /* Both the certificate and the table are NULL, and the nil certificate is the one reported, so
     it is checked first. */
  CHECK_STATUS(qor_cert_verify_for_policy(NULL, NULL, 0, 1, QOR_TIER_ORRIN, NULL, err), err,
               QOR_ERR_QC_NIL, "chain: nil quorum cert");

  /* A certificate of our own: the vote message signed by a key of a secret-key table. */
  {
    qor_vote_position p = position0();
    memset(&h, 0, sizeof h);
    h.version = QOR_QC_VERSION;
    h.qc_type = QOR_QC_FINALITY;
    h.tier = QOR_TIER_VESK;
    h.threshold = 1;
    h.position = p;
    unhex(kSk0, sk, 32);
    /* The message is built with accept = true, and the vote added below has to carry the same
       flag, because verification rebuilds the message from the header's position and the vote. */
    CHECK(qor_vote_message(&p, true, msg, NULL) == QOR_OK);
    CHECK(qor_sign(sk, msg, sizeof msg, sig, NULL) == QOR_OK);
    CHECK(qor_cert_new(&h, &mine, NULL) == QOR_OK);
    CHECK(qor_cert_add_vote(mine, node, true, sig, sizeof sig, NULL) == QOR_OK);
    /* This table derives the public key from the same secret key that signed. `table` gives the
       same node the key kPk1, which is why the signature fails under it just below. */
    CHECK(qor_key_table_from_secret_keys(node, sk, 1, &signers, NULL) == QOR_OK);
    CHECK_STATUS(qor_cert_verify_for_policy(mine, signers, 9, 1, QOR_TIER_VESK, NULL, err), err,
                 QOR_OK, "");
    /* Under another committee's key the signature fails. */
    CHECK_STATUS(qor_cert_verify(mine, table, 0, NULL, err), err, QOR_ERR_QC_SIG_INVALID,
                 "chain: cert vote signature failed verification: vote 0 voter "
                 "NodeID-1111111YcVfxkQb6JRzqk5kGjHhsR");
  }

  /* Many at once: each verdict as qor_cert_verify_for_policy gives it alone. */
  many[0] = cert;
  /* `many` only borrows the two certificates. They are freed once, at the end of the test. */
  many[1] = mine;
  many[2] = NULL;
  errors[0] = qor_error_new();
  errors[2] = qor_error_new();
  CHECK_STATUS(
      qor_cert_verify_many(many, 3, table, 0, 1, QOR_TIER_ORRIN, ctx, statuses, errors, err), err,
      QOR_OK, "");
  /* The call returned QOR_OK although two of its three entries were refused: its own status tells
     whether the batch could be run, and the verdicts are in `statuses`. A caller has to look at
     both. */
  CHECK(statuses[0] == QOR_OK && qor_error_status(errors[0]) == QOR_OK);
  /* This certificate also has the wrong tier, Vesk where Orrin is asked for. That its signature is
     reported shows that signatures are checked before the accepted tier. */
  CHECK(statuses[1] == QOR_ERR_QC_SIG_INVALID);
  /* Here the stored verdict takes the place of a returned status, so the entry's own holder is
     compared with it just as for a single call. */
  CHECK_STATUS(statuses[2], errors[2], QOR_ERR_QC_NIL, "chain: nil quorum cert");
  CHECK_STATUS(qor_cert_verify_many(many, 2, NULL, 0, 1, QOR_TIER_ORRIN, NULL, statuses, NULL, err),
               err, QOR_OK, "");
  /* With no table each certificate gets its own refusal, and the call as a whole still succeeds.
     It also ran without an `errors` array, which is optional. */
  CHECK(statuses[0] == QOR_ERR_QC_VERIFIER_NIL && statuses[1] == QOR_ERR_QC_VERIFIER_NIL);
  /* With a count of 0 nothing is read or written, so all three arrays may be NULL. */
  CHECK_STATUS(qor_cert_verify_many(NULL, 0, table, 0, 1, QOR_TIER_ORRIN, NULL, NULL, NULL, err),
               err, QOR_OK, "");
  CHECK_STATUS(qor_cert_verify_many(many, 1, table, 0, 1, QOR_TIER_ORRIN, NULL, NULL, NULL, err),
               err, QOR_ERR_BAD_ARGUMENT, "qor_cert_verify_many: statuses is NULL");
  CHECK_STATUS(
      qor_cert_verify_many(NULL, 1, table, 0, 1, QOR_TIER_ORRIN, NULL, statuses, NULL, err), err,
      QOR_ERR_BAD_ARGUMENT, "qor_cert_verify_many: certs is NULL");
  /* A verdict's holder that is also the call's own would lose the verdict: refused, and no status
   * is written. */
  errors[1] = err;
  /* 77 is a marker and not a verdict. If it is still there after the call, the refusal came before
     any status was written. */
  statuses[0] = 77;
  CHECK_STATUS(
      qor_cert_verify_many(many, 2, table, 0, 1, QOR_TIER_ORRIN, NULL, statuses, errors, err), err,
      QOR_ERR_BAD_ARGUMENT, "qor_cert_verify_many: errors[1] is err");
  CHECK(statuses[0] == 77);
  /* `err` belongs to main, which frees it, so it is taken out of the array again. Only the two
     holders made in this test are freed here. */
  errors[1] = NULL;
  qor_error_free(errors[0]);
  qor_error_free(errors[2]);

  qor_context_free(ctx);
  qor_key_table_free(signers);
  qor_key_table_free(table);
  qor_cert_free(mine);
  qor_cert_free(cert);
}

/* ---- Sizes at the edges ------------------------------------------------------------------- */

/* A count whose arrays could not exist (their byte length above PTRDIFF_MAX, or beyond size_t)
 * is a bad argument naming `count`, before anything is read or allocated. On a 64-bit target the
 * counts are 2^61, 2^62, 2^63 and SIZE_MAX; an array of the smallest of 4-byte pointers already
 * passes PTRDIFF_MAX on a 32-bit one. */
static void test_counts_too_large(qor_error* err) {
  /* On a 64-bit target, 2^61 keys of 48 bytes are 3 * 2^65 bytes, which wraps to 0 in size_t. A
     plain multiplication would make the array look empty, so the count has to be compared with a
     limit before it is multiplied. */
  const size_t counts[] = {SIZE_MAX / 8 + 1, SIZE_MAX / 4 + 1, SIZE_MAX / 2 + 1, SIZE_MAX};
  /* The arrays are real but tiny. Under the sanitizers, a call that read by the huge count before
     refusing it would be caught. */
  uint8_t bytes[96] = {0};
  const qor_cert* certs[1] = {NULL};
  qor_status statuses[1];
  qor_key_table* table = NULL;
  size_t first = 0, i;
  for (i = 0; i < sizeof counts / sizeof counts[0]; ++i) {
    const size_t n = counts[i];
    CHECK_STATUS(qor_batch_verify(bytes, 1, bytes, bytes, n, NULL, &first, err), err,
                 QOR_ERR_BAD_ARGUMENT, "qor_batch_verify: count is too large");
    CHECK_STATUS(qor_key_table_from_compressed(bytes, bytes, n, &table, err), err,
                 QOR_ERR_BAD_ARGUMENT, "qor_key_table_from_compressed: count is too large");
    CHECK_STATUS(qor_key_table_from_secret_keys(bytes, bytes, n, &table, err), err,
                 QOR_ERR_BAD_ARGUMENT, "qor_key_table_from_secret_keys: count is too large");
    /* The refusals left no handle behind, so there is nothing to free after the loop. */
    CHECK(table == NULL);
    CHECK_STATUS(
        qor_cert_verify_many(certs, n, NULL, 0, 1, QOR_TIER_VESK, NULL, statuses, NULL, err), err,
        QOR_ERR_BAD_ARGUMENT, "qor_cert_verify_many: count is too large");
  }
}

/* *out_len is stored on every path: the result's length on success and on
 * QOR_ERR_BUFFER_TOO_SMALL, 0 on any other failure (bad arguments and bad input alike). */
static void test_out_len_always_stored(qor_error* err) {
  uint8_t buf[QOR_NODE_ID_SIZE] = {0};
  char id[QOR_NODE_ID_STRING_SIZE];
  size_t len;
  const uint8_t abc[] = {'a', 'b', 'c'};
  qor_cert* cert = NULL;
  qor_cert_header h;
  memset(&h, 0, sizeof h);
  /* A certificate with no votes, so its encoding is the header alone and needs 280 bytes. */
  CHECK(qor_cert_new(&h, &cert, NULL) == QOR_OK);

  /* Set again before each call, because the 0 stored by the call before would otherwise pass for a
     result of this one. */
  len = 77;
  CHECK(qor_cb58_encode(abc, 3, NULL, 4, &len, err) == QOR_ERR_BAD_ARGUMENT && len == 0);
  len = 77;
  CHECK(qor_cb58_encode(NULL, 3, (char*)buf, 4, &len, err) == QOR_ERR_BAD_ARGUMENT && len == 0);
  len = 77;
  CHECK(qor_cb58_decode("4h3cAa8JbF", 10, buf, 8, &len, err) == QOR_ERR_BAD_CHECKSUM && len == 0);
  len = 77;
  CHECK(qor_cb58_decode(NULL, 1, buf, 8, &len, err) == QOR_ERR_BAD_ARGUMENT && len == 0);
  len = 77;
  CHECK(qor_hex_decode("zz", 2, buf, 8, &len, err) == QOR_ERR_INVALID_HEX && len == 0);
  len = 77;
  CHECK(qor_hex_decode("00", 2, NULL, 8, &len, err) == QOR_ERR_BAD_ARGUMENT && len == 0);
  len = 77;
  CHECK(qor_cert_marshal(NULL, buf, 8, &len, err) == QOR_ERR_QC_NIL && len == 0);
  len = 77;
  /* The one case in this test where the length is not 0: the buffer is too small, so the size that
     would do is stored. */
  CHECK(qor_cert_marshal(cert, buf, 8, &len, err) == QOR_ERR_BUFFER_TOO_SMALL && len == 280);
  len = 77;
  CHECK(qor_cert_marshal(cert, NULL, 8, &len, err) == QOR_ERR_BAD_ARGUMENT && len == 0);
  len = 77;
  CHECK(qor_node_id_string(NULL, id, &len, err) == QOR_ERR_BAD_ARGUMENT && len == 0);
  len = 77;
  CHECK(qor_node_id_json(buf, NULL, &len, err) == QOR_ERR_BAD_ARGUMENT && len == 0);
  qor_cert_free(cert);
}

/* ---- Profiles ------------------------------------------------------------------------------ */

static void test_profiles(qor_error* err) {
  /* profiles.json: the built-in digests. */
  static const char* digests[] = {
      "383166186a4470a120bb99dddfd1c9aad47f614871cbe58d716ade4ac1b5674da73c4b8260a3c1dd2751e89424"
      "7b67db",
      "f77ef052bb5dbae1591e28888444b9ba57ea5e2bee64c6d6c08464a7edf2d5f6ec0385db929e6863d2ec9d927c"
      "605a94",
      "2a6bcbb747e0fe399683693e04b64c21cf2926810a2b9d60109e299b6021f4ea980e8227b3f3686e4d0a7d09b8"
      "bca386",
      "af62544d4172af111f2f104ac6baae9539965cfa180545312974162ac0acbb64c2bd853743d0f6178dc4639048"
      "ba11cd",
  };
  /* In the order of the QOR_PROFILE_ constants, like `digests` above. The loop uses the constant
     as the index into both, so a new profile needs an entry at the same place in each. */
  static const char* names[] = {"STRICT", "PERMISSIVE", "FIPS", "FORK_CLASSICAL_COMPAT_UNSAFE"};
  qor_chain_security_profile p;
  qor_bridge_profile b;
  uint8_t digest[QOR_PROFILE_DIGEST_SIZE];
  int which;
  for (which = QOR_PROFILE_STRICT_PQ; which <= QOR_PROFILE_FORK_CLASSICAL_COMPAT_UNSAFE; ++which) {
    CHECK_STATUS(qor_builtin_profile(which, &p, err), err, QOR_OK, "");
    /* The name is compared by its length and not as a C string, because the structure carries a
       length and promises no terminator. */
    CHECK(p.profile_name_len == strlen(names[which]) &&
          memcmp(p.profile_name, names[which], p.profile_name_len) == 0);
    CHECK(equal_hex(p.profile_hash, sizeof p.profile_hash, digests[which]));
    CHECK_STATUS(qor_profile_validate(&p, err), err, QOR_OK, "");
    CHECK_STATUS(qor_profile_compute_hash(&p, digest, err), err, QOR_OK, "");
    /* Recomputing the hash from the fields gives the digest stored in the profile, so the stored
       one agrees with what it describes. */
    CHECK(memcmp(digest, p.profile_hash, sizeof digest) == 0);
  }
  CHECK_STATUS(qor_builtin_profile(4, &p, err), err, QOR_ERR_BAD_ARGUMENT,
               "qor_builtin_profile: no built-in profile 4");
  CHECK_STATUS(qor_builtin_profile(0, NULL, err), err, QOR_ERR_BAD_ARGUMENT,
               "qor_builtin_profile: out is NULL");

  CHECK(qor_builtin_profile(QOR_PROFILE_STRICT_PQ, &p, NULL) == QOR_OK);
  /* The caller's structure is filled by the call and may be changed freely: a later call for the
     same profile delivers the original values again. */
  p.min_soundness_bits = 127;
  CHECK_STATUS(qor_profile_validate(&p, err), err, QOR_ERR_PROFILE_FIELD_INVALID,
               "ChainSecurityProfile: field has invalid value: MinSoundnessBits=127 < 128");
  p.min_soundness_bits = 128;
  p.allowed_proof_backends_len = 0;
  /* The hash is only computed for a profile that passes validation. The validation error comes
     back with its status kept and the function's name put in front of its text. */
  CHECK_STATUS(qor_profile_compute_hash(&p, digest, err), err, QOR_ERR_PROFILE_FIELD_UNSET,
               "ChainSecurityProfile.ComputeHash: ChainSecurityProfile: required field unset: "
               "AllowedProofBackends is empty");
  p.allowed_proof_backends = NULL; /* NULL with no length is the empty list */
  CHECK(qor_profile_validate(&p, err) == QOR_ERR_PROFILE_FIELD_UNSET);
  /* The length now claims one element behind a NULL pointer, which is a bad argument. With length
     0 the same NULL was only an empty list. */
  p.allowed_proof_backends_len = 1;
  CHECK_STATUS(qor_profile_validate(&p, err), err, QOR_ERR_BAD_ARGUMENT,
               "qor_profile_validate: allowed_proof_backends is NULL");
  CHECK(qor_builtin_profile(QOR_PROFILE_STRICT_PQ, &p, NULL) == QOR_OK);
  /* The length stays 6, which fits "strict" as well as "STRICT". The name is hashed as it is
     written, so the change of case alone gives a digest other than the built-in one. */
  p.profile_name = "strict";
  CHECK_STATUS(qor_profile_compute_hash(&p, digest, err), err, QOR_OK, "");
  CHECK(equal_hex(digest, sizeof digest,
                  "cb2eb29f233902f130764c18ed80c2794b879b2900e5b74248a8207d60f4ba583274fffbfcc906"
                  "b6da9adf74ace9fde8"));
  p.profile_name = NULL;
  CHECK_STATUS(qor_profile_compute_hash(&p, digest, err), err, QOR_ERR_BAD_ARGUMENT,
               "qor_profile_compute_hash: profile_name is NULL");
  /* The name is still NULL from the call before, and yet digest_out is the one reported, so the
     output pointer is checked ahead of the profile's fields. */
  CHECK_STATUS(qor_profile_compute_hash(&p, NULL, err), err, QOR_ERR_BAD_ARGUMENT,
               "qor_profile_compute_hash: digest_out is NULL");
  CHECK_STATUS(qor_profile_validate(NULL, err), err, QOR_ERR_PROFILE_NIL,
               "ChainSecurityProfile: nil profile");
  CHECK_STATUS(qor_profile_compute_hash(NULL, digest, err), err, QOR_ERR_PROFILE_NIL,
               "ChainSecurityProfile.ComputeHash: ChainSecurityProfile: nil profile");

  CHECK_STATUS(qor_builtin_bridge_profile(QOR_BRIDGE_PROFILE_STRICT_PQ, &b, err), err, QOR_OK, "");
  CHECK(b.name_len == 20 && memcmp(b.name, "QOR_STRICT_PQ_BRIDGE", 20) == 0);
  CHECK(b.post_quantum_end_to_end);
  CHECK_STATUS(qor_bridge_profile_validate(&b, err), err, QOR_OK, "");
  /* A single classical primitive contradicts the post-quantum claim checked two lines above, so
     the profile is refused although each field is acceptable by itself. */
  b.allows_bls_aggregate = true;
  CHECK_STATUS(qor_bridge_profile_validate(&b, err), err,
               QOR_ERR_BRIDGE_PROFILE_CLASSICAL_UNDER_STRICT,
               "BridgeProfile: strict-PQ profile cannot allow classical primitive: "
               "PostQuantumEndToEnd=true but profile carries a classical primitive or non-PQ "
               "finality scheme");
  /* The contradiction from before is still in place. That the empty name is reported instead shows
     that unset fields are checked first. */
  b.name_len = 0;
  CHECK_STATUS(qor_bridge_profile_validate(&b, err), err, QOR_ERR_BRIDGE_PROFILE_FIELD_UNSET,
               "BridgeProfile: required field unset: Name is empty");
  b.name = NULL;
  b.name_len = 3;
  CHECK_STATUS(qor_bridge_profile_validate(&b, err), err, QOR_ERR_BAD_ARGUMENT,
               "qor_bridge_profile_validate: name is NULL");
  /* Filling the structure again replaces the damaged name and flag, so no reset is needed between
     the two profiles. */
  CHECK_STATUS(qor_builtin_bridge_profile(QOR_BRIDGE_PROFILE_CLASSICAL_COMPAT, &b, err), err,
               QOR_OK, "");
  CHECK(!b.post_quantum_end_to_end);
  CHECK_STATUS(qor_bridge_profile_validate(&b, err), err, QOR_OK, "");
  CHECK_STATUS(qor_builtin_bridge_profile(2, &b, err), err, QOR_ERR_BAD_ARGUMENT,
               "qor_builtin_bridge_profile: no built-in bridge profile 2");
  CHECK_STATUS(qor_bridge_profile_validate(NULL, err), err, QOR_ERR_BRIDGE_PROFILE_NIL,
               "BridgeProfile: nil profile");
}

int main(void) {
  qor_error* err = qor_error_new();
  /* Without a holder nearly every test would compare against nothing, so the run stops with 2, the
     status for a test that could not be carried out. */
  if (err == NULL) return 2;
  test_version_and_headers();
  test_status_names();
  test_error_holder();
  test_thresholds();
  test_vote_message(err);
  test_secret_keys(err);
  test_sign_and_verify(err);
  test_decoders(err);
  test_batch_verify(err);
  test_node_ids(err);
  test_short_ids(err);
  test_cb58_and_hex(err);
  test_cert_codec(err);
  test_key_tables(err);
  test_verification(err);
  test_counts_too_large(err);
  test_out_len_always_stored(err);
  test_profiles(err);
  qor_error_free(err);
  printf("capi_c_test: %d checks, %d failed\n", checks, failures);
  /* Every failure gives the same status 1 whatever the number, since a raw count could wrap to 0
     in the exit status and look like success. */
  return failures == 0 ? 0 : 1;
}
