// What the wasm32 build links for C++'s throw. Debian's libc++abi for wasm32 is built without
// exceptions (no unwinder, no personality routine), so nothing thrown can be caught there: the
// library is compiled with exceptions all the same, so that its sources stay those of the native
// build, and a throw ends the module with a trap (`unreachable`) after one line on standard
// error. Running out of memory never gets here: the allocator's operator new traps itself, after
// "bad_alloc was thrown in -fno-exceptions mode".
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <typeinfo>

extern "C" {

void* __cxa_allocate_exception(std::size_t) noexcept {
  std::fputs("qor: a C++ exception was thrown, which the wasm32 build cannot catch\n", stderr);
  std::abort();
}

[[noreturn]] void __cxa_throw(void*, std::type_info*, void (*)(void*)) { std::abort(); }

}  // extern "C"
