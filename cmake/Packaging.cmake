# Where `cmake --install` puts Ferrywing, and the Debian package `cpack -G DEB` makes of that install.
include(GNUInstallDirs)

# The tray program, its modules and the helpers it starts lie in one folder, since each finds the others next to
# itself; bin/ holds links to the programs users start.
set(FERRYWING_INSTALL_PROGRAMDIR ${CMAKE_INSTALL_LIBDIR}/ferrywing)
set(FERRYWING_INSTALL_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/ferrywing)

# Compressed as Debian keeps documentation: gzip at the highest level, without a name or time in the header, so
# the same source gives the same file.
function(fw_gzip source output)
    execute_process(COMMAND gzip -9 --no-name --stdout ${source} OUTPUT_FILE ${output} COMMAND_ERROR_IS_FATAL ANY)
endfunction()

# Manual pages: app/man/NAME.1 for each program NAME users start.
function(fw_install_manual_page name)
    fw_gzip(${PROJECT_SOURCE_DIR}/app/man/${name}.1 ${CMAKE_BINARY_DIR}/packaging/${name}.1.gz)
    install(FILES ${CMAKE_BINARY_DIR}/packaging/${name}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()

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
# The extended description; cpack puts the summary above it.
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Ferrywing uploads files, the clipboard, screenshots, screen recordings and\n"
    "notes to a storage connection (SSH/SFTP, Amazon S3 and S3-compatible servers,\n"
    "Backblaze B2, Google Drive, Azure Blob Storage, Rackspace Cloud Files or\n"
    "Ferrywing Cloud), copies the public link to the clipboard, shows the progress\n"
    "in the tray and keeps a history of the uploads. ferrywing-share shares files\n"
    "from file managers.")
# The libraries the programs link come from dpkg-shlibdeps; these are what they open or start at run time: libcurl
# at the first HTTP request, SQLite, libzip and cmark-gfm at their first use, Qt's X11 and Wayland platform plugins.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libcurl4, libsqlite3-0, libzip4, libcmark-gfm-extensions0.29.0.gfm.6, qt6-qpa-plugins")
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
fw_gzip(${changelog} ${changelog}.gz)
# It and the overrides below belong to the package only: a plain `cmake --install` (the ~/.local install) leaves them
# out, and the package takes this component along with the rest.
install(FILES ${changelog}.gz DESTINATION ${FERRYWING_INSTALL_DOCDIR} COMPONENT debian EXCLUDE_FROM_ALL)

# What lintian reports but is meant so.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
    RENAME ferrywing COMPONENT debian EXCLUDE_FROM_ALL)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL Unspecified debian)

include(CPack)
