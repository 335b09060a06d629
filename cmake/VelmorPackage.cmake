# The Debian package of an installation (cpack -G DEB in the build folder; scripts/package).
# Included from packaging/CMakeLists.txt, which makes the maintainer scripts.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Velmor developers <dev@velmor.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "student register of a university's dean's offices")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Velmor keeps the student body of a (medical) university: the register\n"
    "with its dated history, dean's orders, the grade book with exam and module\n"
    "control sheets, curricula, ranking protocols, graduate placement plans and\n"
    "statistical returns. It works against a Firebird server or on a personal\n"
    "database file without a server.")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://velmor.org/)
# The libraries the programs link are found by dpkg-shlibdeps; the embedded engine (personal
# mode) is loaded at run time, so it is named here; a server is only recommended.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS
    ${CMAKE_BINARY_DIR}/_CPack_Packages/Linux/DEB/${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-Linux/${CMAKE_INSTALL_PREFIX}/${VELMOR_INSTALL_LIBDIR})
# The help viewer reads its collections through Qt's SQLite driver; Qt's own texts come
# translated from qt6-translations-l10n.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "firebird3.0-server-core, qt6-qpa-plugins, libqt6sql6-sqlite, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "firebird3.0-server, firebird3.0-utils, libreoffice-writer-nogui, fonts-liberation2, dbus-daemon")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "sane-utils")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${CMAKE_CURRENT_BINARY_DIR}/debian/postinst
    ${CMAKE_CURRENT_BINARY_DIR}/debian/prerm
    ${CMAKE_CURRENT_BINARY_DIR}/debian/postrm
    ${CMAKE_CURRENT_BINARY_DIR}/debian/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
