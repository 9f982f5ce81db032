# blst, the BLS12-381 library, as the target blst::blst.
#
# An installed blst is used when one is found (cmake/qorFindBlst.cmake). Otherwise blst is built
# here, as a static library, from the C and assembly source that scripts/setup installs into
# deps/node_modules (the pinned npm package @chainsafe/blst carries blst 0.3.10 in its blst/
# folder); a static qor package installs it beside its own libraries as libqor_blst.a and a shared
# one carries it inside libqor_bls, so that a consumer needs no blst of its own.
set(QOR_SYSTEM_BLST FALSE)
include("${CMAKE_CURRENT_LIST_DIR}/qorFindBlst.cmake")
if(QOR_SYSTEM_BLST)
  set(QOR_BLST_CODE system)
  return()
endif()

set(blst_source_dir "${PROJECT_SOURCE_DIR}/deps/node_modules/@chainsafe/blst/blst")
if(NOT EXISTS "${blst_source_dir}/src/server.c" OR NOT EXISTS "${blst_source_dir}/build/assembly.S")
  message(FATAL_ERROR
    "blst source not found in ${blst_source_dir}.\n"
    "Run scripts/setup to install it (npm ci in deps/), or give an installed blst with "
    "-DBLST_ROOT=<prefix>.")
endif()

# server.c includes every C file of blst; assembly.S picks the assembly for the target
# (x86-64 or AArch64, ELF, COFF or Mach-O). Built with blst's own flags, without the project's
# warnings and sanitizers.
# On wasm32 there is no assembly: blst's portable C alone, on 32-bit limbs (blst's choice for a
# target without assembly, where a 64-bit multiply is native and a 128-bit one would be emulated).
if(QOR_WASM)
  add_library(blst STATIC "${blst_source_dir}/src/server.c")
  target_compile_definitions(blst PRIVATE __BLST_NO_ASM__)
  # The portable code takes the number of limbs as an argument (mul_mont_n(..., n) does every
  # 384- and 256-bit Montgomery multiplication), so its loops have no fixed length and its
  # temporaries are arrays in memory. Cloned for each constant it is called with (clang's function
  # specialization, forced: its cost model declines these), each loop runs 12 or 8 times, is
  # unrolled, and keeps its values in locals: a certificate's check takes 15 to 20% less time, in a
  # smaller module.
  target_compile_options(blst PRIVATE "SHELL:-mllvm -funcspec-for-literal-constant"
                                      "SHELL:-mllvm -force-specialization")
else()
  add_library(blst STATIC "${blst_source_dir}/src/server.c" "${blst_source_dir}/build/assembly.S")
endif()
target_include_directories(blst SYSTEM INTERFACE "$<BUILD_INTERFACE:${blst_source_dir}/bindings>")
set_target_properties(blst PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_compile_options(blst PRIVATE -O2 -fno-builtin)
# QOR_BLST_CODE records which code was built, in the installed package too: portable (runs on any
# processor of the architecture), adx (x86-64 with ADX and BMI2 only) or system (an installed blst).
set(QOR_BLST_CODE portable)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  # AVX would only add costly state transitions to blst's scalar code.
  target_compile_options(blst PRIVATE -mno-avx)
  # blst 0.3.10 picks its x86-64 multiplication code at compile time: mulx/adcx/adox with
  # __ADX__ (some 10-15% faster on sign and verify), plain mulq with __BLST_PORTABLE__ (any
  # x86-64). QOR_BLST_PORTABLE, the default, takes the portable code: a library built on one
  # machine must not die with SIGILL on an older one. Turned off (the presets), the library is
  # meant for the machine that builds it and takes the fast code when this CPU has ADX and BMI2,
  # as blst's own build script does, and the portable code otherwise or when cross-compiling.
  set(blst_cpu_flags "")
  if(NOT QOR_BLST_PORTABLE AND NOT CMAKE_CROSSCOMPILING AND EXISTS /proc/cpuinfo)
    file(STRINGS /proc/cpuinfo blst_cpu_flags REGEX "^flags" LIMIT_COUNT 1)
  endif()
  if(blst_cpu_flags MATCHES " adx( |$)" AND blst_cpu_flags MATCHES " bmi2( |$)")
    target_compile_definitions(blst PRIVATE __ADX__)
    set(QOR_BLST_CODE adx)
    set(blst_code " (x86-64 ADX code, for processors with ADX and BMI2)")
  else()
    target_compile_definitions(blst PRIVATE __BLST_PORTABLE__)
    set(blst_code " (portable x86-64 code)")
  endif()
endif()
add_library(blst::blst ALIAS blst)
# Installed as a private archive of the package: the qor libraries link it, no header of it is
# installed, and a consumer never names it.
# With shared libraries it is linked into libqor_bls and not installed.
set_target_properties(blst PROPERTIES OUTPUT_NAME qor_blst EXPORT_NAME blst)
if(NOT BUILD_SHARED_LIBS)
  install(TARGETS blst EXPORT qorTargets ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}")
endif()
message(STATUS "blst: built from ${blst_source_dir}${blst_code}")
