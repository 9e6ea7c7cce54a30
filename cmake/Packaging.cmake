# Where `cmake --install` puts Ferrywing, and the Debian package `cpack -G DEB` makes of that install.
include(GNUInstallDirs)

# The tray program, its modules and the helpers it starts lie in one folder, since each finds the others next to
# itself; bin/ holds links to the programs users start.
set(FERRYWING_INSTALL_PROGRAMDIR ${CMAKE_INSTALL_LIBDIR}/ferrywing)
set(FERRYWING_INSTALL_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/ferrywing)

set(FERRYWING_PACKAGE_MAINTAINER "Ferrywing for Linux maintainers <maintainers@users.noreply.c-seed-258dab8f.example>"
    CACHE STRING "The Maintainer field of the Debian package")

# libssh2 is linked in, and its licence asks binary copies to carry its notice.
set(copyright ${CMAKE_BINARY_DIR}/packaging/copyright)
file(READ ${FERRYWING_LIBSSH2_DIR}/share/doc/libssh2/COPYING libssh2_notice)
file(WRITE ${copyright}
    "Ferrywing for Linux\n\nCopyright: the Ferrywing for Linux developers.\n\n"
    "The programs include libssh2 ${libssh2_VERSION} (https://libssh2.org), linked statically, under these terms:\n\n"
    "${libssh2_notice}")
install(FILES ${copyright} DESTINATION ${FERRYWING_INSTALL_DOCDIR})

set(CPACK_PACKAGE_NAME ferrywing)
set(CPACK_PACKAGE_VENDOR "Ferrywing for Linux developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "tray application for sharing files by link")
set(CPACK_PACKAGE_CONTACT ${FERRYWING_PACKAGE_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}\n"
    "Ferrywing uploads files, the clipboard, screenshots, screen recordings and notes to a storage connection\n"
    "(SSH/SFTP, Amazon S3 and S3-compatible servers, Backblaze B2, Google Drive, Azure Blob Storage, Rackspace\n"
    "Cloud Files or Ferrywing Cloud), copies the public link to the clipboard, shows the progress in the tray\n"
    "and keeps a history of the uploads. ferrywing-share shares files from file managers.")
# The libraries the programs link come from dpkg-shlibdeps; these are what they open or start at run time: libcurl
# at the first HTTP request, Qt's X11 and Wayland platform plugins.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcurl4, qt6-qpa-plugins")
# A Secret Service keeps the passwords; ffmpeg records the screen and makes video thumbnails; xdg-open starts the
# annotation application.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gnome-keyring | libkf5wallet-bin, ffmpeg, xdg-utils")
# Screenshots of Android phones and iPhones.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "adb, libimobiledevice-utils, usbmuxd")

# The package's own change log, as Debian packages carry one.
string(TIMESTAMP changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(changelog ${CMAKE_BINARY_DIR}/packaging/changelog.Debian)
file(WRITE ${changelog}
    "ferrywing (${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}) unstable; urgency=medium\n\n"
    "  * Ferrywing for Linux ${PROJECT_VERSION}.\n\n"
    " -- ${FERRYWING_PACKAGE_MAINTAINER}  ${changelog_date}\n")
file(ARCHIVE_CREATE OUTPUT ${changelog}.gz PATHS ${changelog} FORMAT raw COMPRESSION GZip COMPRESSION_LEVEL 9)
install(FILES ${changelog}.gz DESTINATION ${FERRYWING_INSTALL_DOCDIR})

include(CPack)
