/* qor.h compiles as C99 with every warning an error: this translation unit is all the proof. */
#include "qor/qor.h"

unsigned header_c99_abi(void) { return qor_abi_version() == QOR_ABI_VERSION ? 1u : 0u; }
