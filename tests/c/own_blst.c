/* A program that carries a blst of its own, as a KZG library or another BLS user does, here its
 * own blst_keygen, and links the static qor beside it. scripts/check-consumer builds and runs it:
 * it links (qor's blst is private to qor), and each call reaches its own copy. */
#include <stddef.h>
#include <stdio.h>
#include <string.h>

#include "qor/qor.h"

/* This program's blst_keygen: it marks the key it writes and counts its calls. */
static int own_calls = 0;
void blst_keygen(unsigned char* sk, const unsigned char* ikm, size_t ikm_len,
                 const unsigned char* info, size_t info_len) {
  (void)ikm;
  (void)ikm_len;
  (void)info;
  (void)info_len;
  memset(sk, 0xee, 32);
  ++own_calls;
}

int main(void) {
  unsigned char seed[32], own[32], sk[QOR_SECRET_KEY_SIZE], pk[QOR_PUBLIC_KEY_SIZE];
  unsigned char sig[QOR_SIGNATURE_SIZE];
  bool valid = false;
  memset(seed, 7, sizeof seed);
  blst_keygen(own, seed, sizeof seed, NULL, 0);
  /* qor's KeyGen runs on qor's blst: a real key, which signs and verifies. */
  if (qor_secret_key_from_seed(seed, sizeof seed, sk, NULL) != QOR_OK ||
      qor_public_key_from_secret_key(sk, pk, NULL) != QOR_OK ||
      qor_sign(sk, seed, sizeof seed, sig, NULL) != QOR_OK ||
      qor_verify(pk, sig, seed, sizeof seed, &valid, NULL) != QOR_OK || !valid) {
    fprintf(stderr, "own_blst: qor's keys failed\n");
    return 1;
  }
  if (own_calls != 1 || own[0] != 0xee || memcmp(sk, own, sizeof sk) == 0) {
    fprintf(stderr, "own_blst: a call reached the other copy of blst_keygen (%d calls)\n",
            own_calls);
    return 1;
  }
  printf("own_blst: qor's blst and the program's own blst_keygen both work\n");
  return 0;
}
