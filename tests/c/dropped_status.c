/* Compiled by the tests, which expect the compiler to refuse it: a status dropped on the floor
 * is a warning, and here an error. */
#include "qor/qor.h"

void drop_a_verdict(const qor_cert* cert, const qor_key_table* table) {
  qor_cert_verify(cert, table, 0, NULL, NULL);
}
