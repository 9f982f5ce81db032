# The platform wasm32-wasi (cmake/wasm32-wasi.cmake), which CMake does not know: programs are
# .wasm files.
set(CMAKE_EXECUTABLE_SUFFIX .wasm)
