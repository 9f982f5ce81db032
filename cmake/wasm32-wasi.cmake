# Cross-compiling to wasm32-wasi with Debian's clang 19, wasi-libc and libc++ for wasm32
# (scripts/setup js installs them): headers under /usr/include/wasm32-wasi, libraries under
# /usr/lib/wasm32-wasi. The wasm preset uses this file.
set(CMAKE_SYSTEM_NAME WASI)
set(CMAKE_SYSTEM_PROCESSOR wasm32)
set(CMAKE_SYSTEM_VERSION 1)

set(CMAKE_C_COMPILER clang-19)
set(CMAKE_CXX_COMPILER clang++-19)
set(CMAKE_ASM_COMPILER clang-19)
set(CMAKE_C_COMPILER_TARGET wasm32-wasi)
set(CMAKE_CXX_COMPILER_TARGET wasm32-wasi)
set(CMAKE_ASM_COMPILER_TARGET wasm32-wasi)
set(CMAKE_SYSROOT /usr)
# Platform/WASI.cmake beside this file: programs are .wasm files.
list(APPEND CMAKE_MODULE_PATH "${CMAKE_CURRENT_LIST_DIR}")

# Only the target's own files are found: nothing of the build machine's /usr.
set(CMAKE_FIND_ROOT_PATH /usr/lib/wasm32-wasi /usr/include/wasm32-wasi)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Programs built for wasm32-wasi (the C interface's test) run under Node's WASI.
set(CMAKE_CROSSCOMPILING_EMULATOR node --no-warnings
    "${CMAKE_CURRENT_LIST_DIR}/../tests/wasm/run-wasi.mjs")

# Debian's libc++abi for wasm32 has no exception support; the library's sources are compiled with
# exceptions as they are natively, and a throw traps (src/qor/capi/wasm_exceptions.cc).
set(CMAKE_CXX_FLAGS_INIT -fexceptions)
