# The Debian package: `cpack -G DEB` in a build folder (tools/package/
# make-packages.sh runs it). It holds the install layout under /usr; the
# dependencies on shared libraries are computed from the binaries by
# dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tavrin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Mivora")
set(CPACK_PACKAGE_CONTACT "Tavrin developers <tavrin@mivora.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop player of the Mivora learning platform")
set(CPACK_PACKAGE_DESCRIPTION "Tavrin opens Mivora lessons from corvela: links on the \
platform's web pages and shows them full-window in an embedded browser.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # tavrin_<version>_amd64.deb
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Programs the player starts, which no library dependency brings: xdg-open
# for download pages, update-desktop-database after registering the scheme.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "xdg-utils")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "desktop-file-utils")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# cpack writes the package here unless told otherwise (-B).
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
include(CPack)
