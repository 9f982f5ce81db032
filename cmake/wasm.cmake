# The WebAssembly build (the wasm preset, cmake/wasm32-wasi.cmake): build/wasm/qor.wasm, a
# wasm32-wasi reactor module with every function of qor.h, malloc, free and its memory, and the C
# interface's C test suite built as a wasm32-wasi program that ctest runs under Node's WASI.

# qor.h's functions, read from the header itself, so that a new one is exported without a list to
# keep: each declaration is QOR_C_EXPORT (after QOR_NODISCARD for a call that returns a status),
# its return type and its name, which may stand on the next line.
file(READ "${PROJECT_SOURCE_DIR}/src/qor/qor.h" qor_h)
string(REGEX MATCHALL "QOR_C_EXPORT[^(;#]*[ *\n]qor_[a-z0-9_]+\\(" qor_h_functions "${qor_h}")
if(NOT qor_h_functions)
  message(FATAL_ERROR "qor.h: no function declared with QOR_C_EXPORT found")
endif()
set(qor_wasm_exports malloc free)
foreach(declaration IN LISTS qor_h_functions)
  string(REGEX MATCH "qor_[a-z0-9_]+\\($" name "${declaration}")
  string(REGEX REPLACE "\\($" "" name "${name}")
  list(APPEND qor_wasm_exports ${name})
endforeach()
list(TRANSFORM qor_wasm_exports PREPEND "LINKER:--export=")

# A reactor: _initialize runs the constructors once, then any export may be called, any number of
# times. No main, no start function.
add_executable(qor_wasm "${PROJECT_SOURCE_DIR}/src/qor/capi/wasm_exceptions.cc")
target_link_libraries(qor_wasm PRIVATE qor::qor)
target_link_options(qor_wasm PRIVATE -mexec-model=reactor ${qor_wasm_exports} LINKER:--strip-all
                    LINKER:--gc-sections)
set_target_properties(qor_wasm PROPERTIES OUTPUT_NAME qor RUNTIME_OUTPUT_DIRECTORY
                                          "${PROJECT_BINARY_DIR}")

# The C interface's C suite, compiled for wasm32 and run by ctest under Node's WASI
# (tests/wasm/run-wasi.mjs, the toolchain's emulator).
enable_testing()
add_library(qor_h_c99 OBJECT tests/c/header_c99.c)
set_target_properties(qor_h_c99 PROPERTIES C_STANDARD 99 C_STANDARD_REQUIRED ON C_EXTENSIONS OFF)
add_library(qor_h_cxx OBJECT tests/c/header_cxx.cc)
add_executable(capi_c_test tests/c/capi_test.c "${PROJECT_SOURCE_DIR}/src/qor/capi/wasm_exceptions.cc"
                           $<TARGET_OBJECTS:qor_h_c99> $<TARGET_OBJECTS:qor_h_cxx>)
set_target_properties(capi_c_test PROPERTIES C_STANDARD 11 C_STANDARD_REQUIRED ON C_EXTENSIONS OFF)
foreach(t qor_h_c99 qor_h_cxx capi_c_test)
  target_link_libraries(${t} PRIVATE qor::capi)
  target_compile_options(${t} PRIVATE -Wall -Wextra -pedantic $<$<BOOL:${PELLAR_WERROR}>:-Werror>)
endforeach()
add_test(NAME capi_c_test COMMAND capi_c_test)

# The time of one certificate's check in wasm32 (tests/wasm/cert_bench.c): built, not a test.
add_executable(cert_bench tests/wasm/cert_bench.c)
set_target_properties(cert_bench PROPERTIES C_STANDARD 11 C_STANDARD_REQUIRED ON C_EXTENSIONS OFF)
target_link_libraries(cert_bench PRIVATE qor::capi)
target_sources(cert_bench PRIVATE "${PROJECT_SOURCE_DIR}/src/qor/capi/wasm_exceptions.cc")
target_compile_options(cert_bench PRIVATE -Wall -Wextra -pedantic $<$<BOOL:${PELLAR_WERROR}>:-Werror>)
