# `cpack -G DEB` in the build directory: a Debian package of what
# cmake/install.cmake installs, under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pennavel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Pennavel developers")
set(CPACK_PACKAGE_CONTACT "Pennavel developers <pennavel@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "memory-and-painting puzzle game with a Japanese interface")
set(CPACK_PACKAGE_DESCRIPTION
  "A 5x5 picture of coloured panels is shown for ten seconds, hidden, and\n\
painted again from memory within thirty seconds from a seven-colour palette.\n\
The shop's boss crosses out every wrong panel. Five jobs make a game.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Pennavel developers <pennavel@users.noreply.github.com>")
# Shared libraries as dpkg-shlibdeps finds them; the rest by hand: the
# Japanese texts need a Japanese face, the Latin display face and native
# Wayland are better with these.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-ipafont-gothic")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation, qt6-wayland")

include(CPack)
