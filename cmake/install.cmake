# The installed qor package: the libraries (static, or shared with BUILD_SHARED_LIBS), public
# headers, the CMake package (qorConfig.cmake, qorConfigVersion.cmake, qorTargets.cmake) and qor.pc
# for pkg-config. Both record whether the libraries are shared and which blst code they carry.
include(CMakePackageConfigHelpers)

if(BUILD_SHARED_LIBS)
  set(QOR_SHARED_LIBS true)
else()
  set(QOR_SHARED_LIBS false)
endif()

set(qor_cmake_dir "${CMAKE_INSTALL_LIBDIR}/cmake/qor")
install(EXPORT qorTargets NAMESPACE qor:: DESTINATION "${qor_cmake_dir}")
configure_package_config_file(cmake/qorConfig.cmake.in "${PROJECT_BINARY_DIR}/qorConfig.cmake"
  INSTALL_DESTINATION "${qor_cmake_dir}")
# 0.x: a new minor version may change the interface.
write_basic_package_version_file("${PROJECT_BINARY_DIR}/qorConfigVersion.cmake"
  COMPATIBILITY SameMinorVersion)
install(FILES "${PROJECT_BINARY_DIR}/qorConfig.cmake" "${PROJECT_BINARY_DIR}/qorConfigVersion.cmake"
  DESTINATION "${qor_cmake_dir}")
if(QOR_SYSTEM_BLST AND NOT BUILD_SHARED_LIBS)
  install(FILES cmake/qorFindBlst.cmake DESTINATION "${qor_cmake_dir}")
endif()
# A static package's own blst is private to qor: its symbols are renamed in the installed
# libqor_blst.a and in libqor_bls.a, its one caller, after both are installed (the build tree keeps
# blst's names, which the tests call). A shared libqor_bls hides blst already.
if(NOT QOR_SYSTEM_BLST AND NOT BUILD_SHARED_LIBS)
  install(CODE "execute_process(COMMAND \"${CMAKE_COMMAND}\" \"-DNM=${CMAKE_NM}\"
    \"-DOBJCOPY=${CMAKE_OBJCOPY}\" \"-DBLST=$<TARGET_FILE:blst>\" \"-DCALLERS=$<TARGET_FILE:qor_bls>\"
    \"-DDESTDIR=\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}\"
    -P \"${PROJECT_SOURCE_DIR}/cmake/qorPrivateBlst.cmake\" COMMAND_ERROR_IS_FATAL ANY)")
endif()

# pkg-config: the modules highest first (libqor_capi, the C interface, leads), as a static link
# needs them. A static link also needs blst, libcrypto and the threads library (private), and, for
# a C program, the C++ runtime and the math library; shared modules name what they need.
get_property(qor_modules GLOBAL PROPERTY QOR_MODULES)
set(QOR_PC_LIBS "")
foreach(m IN LISTS qor_modules)
  get_target_property(type qor_${m} TYPE)
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    string(PREPEND QOR_PC_LIBS "-lqor_${m} ")
  endif()
endforeach()
string(STRIP "${QOR_PC_LIBS}" QOR_PC_LIBS)
set(QOR_PC_REQUIRES_PRIVATE "")
set(QOR_PC_PRIVATE_LIBS "")
if(NOT BUILD_SHARED_LIBS)
  set(QOR_PC_REQUIRES_PRIVATE "libcrypto >= 3")
  set(QOR_PC_PRIVATE_LIBS "-lqor_blst -pthread -lstdc++ -lm")
  if(QOR_SYSTEM_BLST)
    set(QOR_PC_PRIVATE_LIBS "-lblst -pthread -lstdc++ -lm")
    if(BLST_LIBRARY)
      get_filename_component(blst_libdir "${BLST_LIBRARY}" DIRECTORY)
      set(QOR_PC_PRIVATE_LIBS "-L${blst_libdir} -lblst -pthread -lstdc++ -lm")
    endif()
  endif()
endif()
# Relocatable: the prefix is found from where qor.pc lies, whatever --prefix the install used.
file(RELATIVE_PATH QOR_PC_PREFIX "/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/")
string(REGEX REPLACE "/$" "" QOR_PC_PREFIX "${QOR_PC_PREFIX}")
configure_file(cmake/qor.pc.in "${PROJECT_BINARY_DIR}/qor.pc" @ONLY)
install(FILES "${PROJECT_BINARY_DIR}/qor.pc" DESTINATION "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
