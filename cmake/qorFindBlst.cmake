# Finds an installed blst and makes it the target blst::blst: under the prefix BLST_ROOT, as a
# CMake package, or through pkg-config (libblst). Sets QOR_SYSTEM_BLST to TRUE when one is found.
# Used by the build (cmake/blst.cmake) and, installed, by qorConfig.cmake, which looks for the same
# blst again when the package was built against a system blst. blst::blst is always an imported
# target of that name, so that the installed package refers to it by that name.
set(BLST_ROOT "" CACHE PATH "Prefix of an installed blst (blst.h and libblst) to use")

if(BLST_ROOT)
  find_path(BLST_INCLUDE_DIR blst.h PATHS "${BLST_ROOT}" PATH_SUFFIXES include include/blst bindings
            NO_DEFAULT_PATH REQUIRED)
  find_library(BLST_LIBRARY NAMES blst libblst.a PATHS "${BLST_ROOT}" PATH_SUFFIXES lib lib64 .
               NO_DEFAULT_PATH REQUIRED)
  add_library(blst::blst UNKNOWN IMPORTED)
  set_target_properties(blst::blst PROPERTIES IMPORTED_LOCATION "${BLST_LIBRARY}"
                                              INTERFACE_INCLUDE_DIRECTORIES "${BLST_INCLUDE_DIR}")
  message(STATUS "blst: ${BLST_LIBRARY}")
  set(QOR_SYSTEM_BLST TRUE)
  return()
endif()

find_package(blst CONFIG QUIET)
if(blst_FOUND)
  if(NOT TARGET blst::blst)
    if(NOT TARGET blst)
      message(FATAL_ERROR "blst's CMake package in ${blst_DIR} defines neither blst::blst nor blst")
    endif()
    add_library(blst::blst INTERFACE IMPORTED)
    target_link_libraries(blst::blst INTERFACE blst)
  endif()
  message(STATUS "blst: CMake package in ${blst_DIR}")
  set(QOR_SYSTEM_BLST TRUE)
  return()
endif()

find_package(PkgConfig QUIET)
if(PKG_CONFIG_FOUND)
  pkg_check_modules(libblst QUIET IMPORTED_TARGET libblst)
  if(libblst_FOUND)
    add_library(blst::blst INTERFACE IMPORTED)
    target_link_libraries(blst::blst INTERFACE PkgConfig::libblst)
    message(STATUS "blst: pkg-config libblst ${libblst_VERSION}")
    set(QOR_SYSTEM_BLST TRUE)
  return()
  endif()
endif()

