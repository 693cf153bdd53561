# Packages of what `cmake --install` puts in place:
#   cpack -G DEB   kvconv_<version>_amd64.deb, dependencies taken from the programs
#   cpack -G ZIP   the Windows programs with README and licence (mingw build)

set(CPACK_PACKAGE_NAME kvconv)
# All four parts: CPack would otherwise take only the first three.
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the kvconv authors")
set(CPACK_PACKAGE_CONTACT "${KVCONV_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "converter of Kalvor time-recording files to XML")
# Debian shows the description as it stands, so its lines are broken here.
set(CPACK_PACKAGE_DESCRIPTION [[kvconv reads one data file of the Kalvor time-recording application
(.kvf), in the signed version-1 format or in the older format without a
header, and writes the same time entries and projects as one XML document
(.kvx). The package holds the small German window kvconv and the
command-line converter kvconv-cli for scripts.]])
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The libraries come from the programs (cairo, pango); the PDF timesheet's font does not.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")

include(CPack)
