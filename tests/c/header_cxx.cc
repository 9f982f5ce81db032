// qor.h compiles as C++ and declares its functions with C linkage.
#include <type_traits>

#include "qor/qor.h"

static_assert(std::is_same_v<decltype(&qor_status_name), const char* (*)(qor_status)>);

extern "C" unsigned header_cxx_abi(void) { return qor_abi_version() == QOR_ABI_VERSION ? 1 : 0; }
