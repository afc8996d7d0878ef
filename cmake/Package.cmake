# The Debian package of what is installed (`make deb`): the programs, the
# door kit (library, headers, pkg-config file, CMake package), the manual
# pages, the documents and the examples, under /usr. Its dependencies are
# worked out from the programs' shared libraries by dpkg-shlibdeps.

# The package's version is the door's, as quizgate --version prints it.
file(STRINGS ${PROJECT_SOURCE_DIR}/verifier/verifier.h door_version_line REGEX "verifier_version = \"")
string(REGEX MATCH "\"([0-9.]+)\"" door_version_quoted "${door_version_line}")
set(QUIZGATE_PACKAGE_VERSION ${CMAKE_MATCH_1})

set(QUIZGATE_PACKAGE_MAINTAINER "quizgate maintainers <maintainers@quizgate.invalid>"
    CACHE STRING "The Debian package's Maintainer field")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quizgate)
set(CPACK_PACKAGE_VERSION ${QUIZGATE_PACKAGE_VERSION})
set(CPACK_PACKAGE_CONTACT ${QUIZGATE_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${QUIZGATE_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "caller-verification door for multi-node bulletin-board hosts")
set(CPACK_PACKAGE_DESCRIPTION
    "quizgate asks a caller one question whose answer the board holds (the last\n"
    "four digits of the telephone number, the ZIP code or the birth date) and\n"
    "acts on a second wrong answer. quizgate-setup writes its configuration.\n"
    "The door kit they are built on (library, headers, board maker and screen\n"
    "tests) is included for door authors.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
# CPack puts the summary in front as the field's first line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)
