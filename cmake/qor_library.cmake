# qor_library(): one module of the installed qor library, in the manner of Abseil's absl_cc_library.
#
#   qor_library(NAME chain
#     HDRS consensus/engine/chain/cert.h ...        public headers, installed under include/qor/
#     SRCS consensus/engine/chain/cert.cc ...       sources, and *_internal.h headers (not installed;
#                                                   no installed header may include one)
#     TESTS consensus/engine/chain/cert_test.cc ... GoogleTest sources, built into pellar_tests
#     DEPS errors ids                               qor modules below this one (public)
#     PRIVATE_DEPS OpenSSL::Crypto)                 anything else, never seen by a consumer
#
# makes the library target qor_<NAME> (libqor_<NAME>.a; libqor_<NAME>.so with BUILD_SHARED_LIBS)
# with the alias qor::<NAME>, exported as qor::<NAME>. Paths are relative to src/qor/. Modules are declared bottom-up, and
# every `#include "qor/..."` in a module's headers and sources must name a header of the module itself or of a
# module it depends on, directly or not: a back-edge stops the configuration with the file and
# the include, so the one-way layering is enforced by the build, not by review. Tests link the
# whole library and may include any module.
include_guard(GLOBAL)

set(QOR_SOURCE_ROOT "${PROJECT_SOURCE_DIR}/src")

function(qor_library)
  cmake_parse_arguments(Q "" "NAME" "HDRS;SRCS;TESTS;DEPS;PRIVATE_DEPS" ${ARGN})
  set(target qor_${Q_NAME})
  set(dir "${QOR_SOURCE_ROOT}/qor")

  # The modules this one may include: itself and the closure of its dependencies.
  set(reach ${Q_NAME})
  foreach(dep IN LISTS Q_DEPS)
    if(NOT TARGET qor_${dep})
      message(FATAL_ERROR "qor module ${Q_NAME} depends on ${dep}, which is not declared before it")
    endif()
    get_property(dep_reach GLOBAL PROPERTY QOR_REACH_${dep})
    list(APPEND reach ${dep_reach})
  endforeach()
  list(REMOVE_DUPLICATES reach)
  set_property(GLOBAL PROPERTY QOR_REACH_${Q_NAME} "${reach}")
  foreach(h IN LISTS Q_HDRS Q_SRCS)
    if(h MATCHES "\\.h$")
      set_property(GLOBAL PROPERTY "QOR_OWNER_qor/${h}" ${Q_NAME})
    endif()
  endforeach()
  foreach(f IN LISTS Q_HDRS Q_SRCS)
    file(STRINGS "${dir}/${f}" includes REGEX "^#include \"qor/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" included "${line}")
      get_property(owner GLOBAL PROPERTY "QOR_OWNER_${included}")
      if(NOT owner)
        message(FATAL_ERROR "src/qor/${f} includes ${included}, which no module below "
                            "${Q_NAME} declares")
      endif()
      if(included MATCHES "_internal\\.h$" AND f IN_LIST Q_HDRS)
        message(FATAL_ERROR "installed header src/qor/${f} includes the internal ${included}")
      endif()
      if(NOT owner IN_LIST reach)
        message(FATAL_ERROR "src/qor/${f} includes ${included} of module ${owner}, "
                            "which ${Q_NAME} does not depend on")
      endif()
    endforeach()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${dir}/${f}")
  endforeach()

  list(TRANSFORM Q_HDRS PREPEND "${dir}/" OUTPUT_VARIABLE hdrs)
  list(TRANSFORM Q_SRCS PREPEND "${dir}/" OUTPUT_VARIABLE srcs)
  list(TRANSFORM Q_DEPS PREPEND "qor::" OUTPUT_VARIABLE deps)
  if(srcs MATCHES "\\.cc")
    add_library(${target} ${srcs} ${hdrs})
    set(scope PUBLIC)
    pellar_strict_warnings(${target})
    target_link_libraries(${target} PRIVATE ${Q_PRIVATE_DEPS})
    if(BUILD_SHARED_LIBS)
      # Only what the headers mark QOR_EXPORT is exported; static archives linked in (blst) stay
      # inside. 0.x: the ABI may change with each minor version, hence SOVERSION 0.MINOR. Each
      # finds the modules it links beside itself, wherever the prefix is moved.
      set_target_properties(${target} PROPERTIES
        CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
        VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}
        INSTALL_RPATH "$ORIGIN")
      target_compile_definitions(${target} PRIVATE QOR_SHARED_BUILD)
      target_link_options(${target} PRIVATE "LINKER:--exclude-libs,ALL" "LINKER:--no-undefined")
    endif()
  else()
    add_library(${target} INTERFACE ${hdrs})
    set(scope INTERFACE)
  endif()
  add_library(qor::${Q_NAME} ALIAS ${target})
  set_target_properties(${target} PROPERTIES EXPORT_NAME ${Q_NAME})
  target_include_directories(${target} ${scope}
    "$<BUILD_INTERFACE:${QOR_SOURCE_ROOT}>" "$<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>")
  target_compile_features(${target} ${scope} cxx_std_23)
  target_link_libraries(${target} ${scope} ${deps})

  foreach(h IN LISTS Q_HDRS)
    get_filename_component(sub "${h}" DIRECTORY)
    install(FILES "${dir}/${h}" DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}/qor/${sub}")
  endforeach()
  install(TARGETS ${target} EXPORT qorTargets ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}"
                                            LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}")
  set_property(GLOBAL APPEND PROPERTY QOR_MODULES ${Q_NAME})

  list(TRANSFORM Q_TESTS PREPEND "${dir}/")
  set_property(GLOBAL APPEND PROPERTY QOR_TEST_SOURCES ${Q_TESTS})
endfunction()
