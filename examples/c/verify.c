/* A node's use of qor from C: a certificate arrives as bytes; the node decodes it, builds the key
 * table of its committee, and judges the certificate against its own quorum and tier, never the
 * threshold and tier the certificate declares about itself.
 *
 * Built against an installed qor:
 *   cc -std=c11 verify.c $(pkg-config --cflags --libs qor) -o verify            (shared)
 *   cc -std=c11 verify.c $(pkg-config --static --cflags --libs qor) -o verify   (static)
 * It prints each verdict and exits 0 when both come out as a node expects. */
#include <stdio.h>
#include <string.h>

#include "qor/qor.h"

enum { kValidators = 3 };

/* Prints the verdict of the last call given `err`. */
static void print_verdict(const char* what, qor_status status, const qor_error* err) {
  size_t len = 0;
  const char* text = qor_error_text(err, &len);
  if (status == QOR_OK) {
    printf("%s: accepted\n", what);
  } else {
    printf("%s: refused (%s): %.*s\n", what, qor_status_name(status), (int)len, text);
  }
}

/* Stops on a failure where the example expects none. */
static int fails(qor_status status, const qor_error* err, const char* what) {
  if (status == QOR_OK) return 0;
  fprintf(stderr, "%s: %s\n", what, qor_error_text(err, NULL));
  return 1;
}

/* The validators' side, so that the example has something to receive: each derives its key from
 * a seed, two of them sign the accept message of a position, and the certificate of their votes
 * is encoded. It declares threshold 1, which nobody signs: a relay may have lowered it. */
static int make_wire(uint8_t node_ids[kValidators][QOR_NODE_ID_SIZE],
                     uint8_t public_keys[kValidators][QOR_PUBLIC_KEY_SIZE], uint8_t* wire,
                     size_t cap, size_t* wire_len, qor_error* err) {
  qor_cert_header header;
  qor_cert* cert = NULL;
  uint8_t msg[QOR_VOTE_MESSAGE_SIZE];
  int i, failed = 0;
  memset(&header, 0, sizeof header);
  header.version = QOR_QC_VERSION;
  header.qc_type = QOR_QC_FINALITY;
  header.tier = QOR_TIER_VESK;
  header.threshold = 1;
  header.position.height = 1000;
  memset(header.position.chain_id, 0x11, QOR_ID_SIZE);
  memset(header.position.block_id, 0x22, QOR_ID_SIZE);
  memset(header.position.parent_id, 0x33, QOR_ID_SIZE);
  if (fails(qor_vote_message(&header.position, true, msg, err), err, "vote message") ||
      fails(qor_cert_new(&header, &cert, err), err, "new certificate"))
    return 1;
  for (i = 0; i < kValidators && !failed; ++i) {
    uint8_t seed[32], sk[QOR_SECRET_KEY_SIZE], sig[QOR_SIGNATURE_SIZE];
    memset(seed, 'a' + i, sizeof seed);
    memset(node_ids[i], 0, QOR_NODE_ID_SIZE);
    node_ids[i][QOR_NODE_ID_SIZE - 1] = (uint8_t)(i + 1); /* votes go in increasing node ID */
    failed = fails(qor_secret_key_from_seed(seed, sizeof seed, sk, err), err, "key") ||
             fails(qor_public_key_from_secret_key(sk, public_keys[i], err), err, "public key");
    if (!failed && i < 2) {
      failed = fails(qor_sign(sk, msg, sizeof msg, sig, err), err, "sign") ||
               fails(qor_cert_add_vote(cert, node_ids[i], true, sig, sizeof sig, err), err, "vote");
    }
    memset(sk, 0, sizeof sk); /* the caller wipes its copies of a secret key */
  }
  if (!failed) failed = fails(qor_cert_marshal(cert, wire, cap, wire_len, err), err, "encode");
  qor_cert_free(cert);
  return failed;
}

int main(void) {
  uint8_t node_ids[kValidators][QOR_NODE_ID_SIZE];
  uint8_t public_keys[kValidators][QOR_PUBLIC_KEY_SIZE];
  uint8_t wire[1024];
  size_t wire_len = 0;
  qor_error* err = qor_error_new();
  qor_cert* cert = NULL;
  qor_key_table* table = NULL;
  qor_context* ctx = NULL;
  qor_cert_header header;
  qor_status at_quorum, above_quorum;
  int64_t quorum;
  int failed;

  if (err == NULL) return 1;
  failed = make_wire(node_ids, public_keys, wire, sizeof wire, &wire_len, err);

  /* The node's side: decode what arrived, build the committee's key table once (it may be shared
   * by every thread), and judge on two threads of the node's own context. */
  if (!failed)
    failed = fails(qor_cert_unmarshal(wire, wire_len, &cert, err), err, "decode") ||
             fails(qor_cert_get_header(cert, &header, err), err, "header") ||
             fails(qor_key_table_from_compressed(&node_ids[0][0], &public_keys[0][0], kValidators,
                                                 &table, err),
                   err, "key table") ||
             fails(qor_context_new(2, &ctx, err), err, "context");
  if (!failed) {
    printf("certificate: %zu bytes, %zu votes, declared threshold %u, tier %u\n", wire_len,
           qor_cert_vote_count(cert), (unsigned)header.threshold, (unsigned)header.tier);
    /* The node's quorum: a strict majority of its committee, at tier Vesk. */
    quorum = qor_vesk_quorum(kValidators);
    at_quorum = qor_cert_verify_for_policy(cert, table, header.position.height, (uint32_t)quorum,
                                           QOR_TIER_VESK, ctx, err);
    print_verdict("quorum 2 of 3 at tier vesk", at_quorum, err);
    /* A node that asks for all three refuses the same bytes. */
    above_quorum = qor_cert_verify_for_policy(cert, table, header.position.height, kValidators,
                                              QOR_TIER_VESK, ctx, err);
    print_verdict("quorum 3 of 3 at tier vesk", above_quorum, err);
    failed = at_quorum != QOR_OK || above_quorum != QOR_ERR_QC_BELOW_REQUIRED_THRESHOLD;
  }

  qor_context_free(ctx);
  qor_key_table_free(table);
  qor_cert_free(cert);
  qor_error_free(err);
  return failed;
}
