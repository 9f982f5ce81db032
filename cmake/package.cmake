# A Debian package of what `cmake --install` puts in place: the libraries, headers, CMake package,
# qor.pc and the programs. `cpack -G DEB` in a build directory makes it; the package preset is the
# build meant for it (shared libraries, blst for any processor of the architecture, prefix /usr).
# A shared build needs only the runtime libraries; a static one needs libcrypto's development
# files to link against.
set(CPACK_PACKAGE_NAME pellar)
set(CPACK_PACKAGE_VENDOR pellar)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "qor consensus certificate core (library, headers, CMake and pkg-config files) and its tools")
# One text with its own line breaks: set() with several strings would make a list, shown with ';'
# in the control file. CPack indents each line as the control file wants.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "The qor library: vote messages, quorum certificates with their encoding\n"
    "and verification, BLS12-381 signatures, identifiers and security\n"
    "profiles, with the C interface qor.h. Four programs: pellar writes the\n"
    "conformance corpus, pellar-check compares a corpus with it, and\n"
    "pellar-diff checks another implementation live through a wrapper\n"
    "program, as pellar-wrapper answers it with this library. Licence:\n"
    "Apache-2.0, blst inside the libraries too (see\n"
    "/usr/share/doc/pellar/copyright).")
set(CPACK_PACKAGING_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "pellar developers <pellar@invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION libdevel)
if(BUILD_SHARED_LIBS)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.34), libgcc-s1, libssl3 (>= 3.0.0), libstdc++6 (>= 12)")
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.34), libgcc-s1, libssl-dev (>= 3.0.0), libstdc++6 (>= 12)")
endif()
# The licences, in Debian's machine-readable copyright format: pellar's and blst's.
install(FILES cmake/copyright DESTINATION "${CMAKE_INSTALL_DOCDIR}")
include(CPack)
