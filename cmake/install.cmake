# What `cmake --install` puts in place, and the Debian package made of it
# with `cpack -G DEB`: the tool, its manual page, its bash completion and
# the copyright file. Nothing else of the build is installed.
include(GNUInstallDirs)

install(TARGETS brackwater RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Manual pages go in gzip'd, compressed when installing, so that an install
# after any build has it. `-n` leaves the name and time stamp out of the gzip
# header: the same page always gives the same bytes.
set(BRACKWATER_MAN_PAGE ${CMAKE_SOURCE_DIR}/packaging/brackwater.1)
find_program(BRACKWATER_GZIP gzip)
if(BRACKWATER_GZIP)
  set(BRACKWATER_MAN_PAGE_GZ ${CMAKE_BINARY_DIR}/packaging/brackwater.1.gz)
  install(CODE "
    file(MAKE_DIRECTORY \"${CMAKE_BINARY_DIR}/packaging\")
    execute_process(COMMAND \"${BRACKWATER_GZIP}\" -n -9 -c \"${BRACKWATER_MAN_PAGE}\"
                    OUTPUT_FILE \"${BRACKWATER_MAN_PAGE_GZ}\" COMMAND_ERROR_IS_FATAL ANY)")
  install(FILES ${BRACKWATER_MAN_PAGE_GZ} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  install(FILES ${BRACKWATER_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

install(FILES ${CMAKE_SOURCE_DIR}/packaging/brackwater.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME brackwater)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The Debian package. The binary is linked statically (the C and C++
# runtimes, zlib and libpng included), so it needs no other package; a
# build linked dynamically (BRACKWATER_STATIC off) takes its dependencies
# from dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brackwater)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Brackwater developers <brackwater@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "read Apple II DOS 3.3 disk images and copy their files out")
set(CPACK_PACKAGE_DESCRIPTION
    "Brackwater lists the catalog of an Apple II DOS 3.3 disk image and copies
its files out to host files: BASIC programs as listings, text as host text,
HIRES and Print Shop pictures as PNG files. It reads DOS-order and
ProDOS-order dumps, 2IMG, NIB and WOZ images, gzip-compressed images and
DOS 3.2 13-sector disks. Damaged disks are read as far as they can be, with
every fault reported, and a health check of the volume is available.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "")
if(BRACKWATER_STATIC)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
else()
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
include(CPack)
