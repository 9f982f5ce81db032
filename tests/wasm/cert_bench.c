/* The time of one certificate of n votes (argument 1, default 100) judged with
 * qor_cert_verify_for_policy on the calling thread, as BM_Cpp/VerifyForPolicy takes it natively:
 * a certificate at tier Orrin, threshold n, signed by n keys of a secret-key table. Prints the
 * mean over enough rounds to take a second of the process's CPU time (a busy machine's wall clock
 * would measure the other processes too). Built by the wasm preset as cert_bench.wasm, run with
 * `node --no-warnings tests/wasm/run-wasi.mjs build/wasm/cert_bench.wasm 100`. */
#define _POSIX_C_SOURCE 200809L /* clock_gettime */

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "qor/qor.h"

static double now(void) {
  struct timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

static void must(qor_status s, const char* what) {
  if (s != QOR_OK) {
    fprintf(stderr, "cert_bench: %s failed: %s\n", what, qor_status_name(s));
    exit(1);
  }
}

int main(int argc, char** argv) {
  const size_t n = argc > 1 ? (size_t)strtoul(argv[1], NULL, 10) : 100;
  uint8_t* nodes = calloc(n, QOR_NODE_ID_SIZE);
  uint8_t* sks = calloc(n, QOR_SECRET_KEY_SIZE);
  if (n == 0 || nodes == NULL || sks == NULL) return 2;

  qor_cert_header h;
  memset(&h, 0, sizeof h);
  h.version = QOR_QC_VERSION;
  h.qc_type = QOR_QC_FINALITY;
  h.tier = QOR_TIER_ORRIN;
  h.threshold = (uint32_t)n;
  h.position.height = 42;
  memset(h.position.chain_id, 0xc1, sizeof h.position.chain_id);
  memset(h.position.block_id, 0xb1, sizeof h.position.block_id);
  uint8_t msg[QOR_VOTE_MESSAGE_SIZE];
  must(qor_vote_message(&h.position, true, msg, NULL), "qor_vote_message");

  qor_cert* cert = NULL;
  must(qor_cert_new(&h, &cert, NULL), "qor_cert_new");
  for (size_t i = 0; i < n; ++i) {
    uint8_t seed[32], sig[QOR_SIGNATURE_SIZE];
    memset(seed, 0, sizeof seed);
    memcpy(seed, &i, sizeof i);
    memcpy(nodes + i * QOR_NODE_ID_SIZE, &i, sizeof i);
    must(qor_secret_key_from_seed(seed, sizeof seed, sks + i * QOR_SECRET_KEY_SIZE, NULL),
         "qor_secret_key_from_seed");
    must(qor_sign(sks + i * QOR_SECRET_KEY_SIZE, msg, sizeof msg, sig, NULL), "qor_sign");
    must(qor_cert_add_vote(cert, nodes + i * QOR_NODE_ID_SIZE, true, sig, sizeof sig, NULL),
         "qor_cert_add_vote");
  }
  qor_key_table* table = NULL;
  must(qor_key_table_from_secret_keys(nodes, sks, n, &table, NULL),
       "qor_key_table_from_secret_keys");

  /* One round first, which warms up what runs once. */
  must(qor_cert_verify_for_policy(cert, table, 0, (uint32_t)n, QOR_TIER_ORRIN, NULL, NULL),
       "qor_cert_verify_for_policy");
  unsigned rounds = 0;
  const double start = now();
  double elapsed = 0;
  while (elapsed < 1.0) {
    must(qor_cert_verify_for_policy(cert, table, 0, (uint32_t)n, QOR_TIER_ORRIN, NULL, NULL),
         "qor_cert_verify_for_policy");
    ++rounds;
    elapsed = now() - start;
  }
  printf("%zu votes: %.3f ms per certificate (%u rounds)\n", n, 1e3 * elapsed / rounds, rounds);

  qor_key_table_free(table);
  qor_cert_free(cert);
  free(sks);
  free(nodes);
  return 0;
}
