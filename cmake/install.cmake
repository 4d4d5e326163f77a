# What `cmake --install` puts in place, and the Debian package made of it
# with `cpack -G DEB`: the tool, its manual page, its bash completion, the
# copyright file and the package's changelog. Nothing else of the build is
# installed.
include(GNUInstallDirs)

install(TARGETS brackwater RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Manual pages and changelogs go in gzip'd, compressed when installing, so
# that an install after any build has them. `-n` leaves the name and time
# stamp out of the gzip header: the same file always gives the same bytes.
find_program(BRACKWATER_GZIP gzip)
function(brackwater_install_gzipped source destination name)
  if(BRACKWATER_GZIP)
    set(compressed ${CMAKE_BINARY_DIR}/packaging/${name}.gz)
    install(CODE "
      file(MAKE_DIRECTORY \"${CMAKE_BINARY_DIR}/packaging\")
      execute_process(COMMAND \"${BRACKWATER_GZIP}\" -n -9 -c \"${source}\"
                      OUTPUT_FILE \"${compressed}\" COMMAND_ERROR_IS_FATAL ANY)")
    install(FILES ${compressed} DESTINATION ${destination})
  else()
    install(FILES ${source} DESTINATION ${destination} RENAME ${name})
  endif()
endfunction()

brackwater_install_gzipped(${CMAKE_SOURCE_DIR}/packaging/brackwater.1
                           ${CMAKE_INSTALL_MANDIR}/man1 brackwater.1)
brackwater_install_gzipped(${CMAKE_SOURCE_DIR}/packaging/changelog
                           ${CMAKE_INSTALL_DOCDIR} changelog.Debian)

install(FILES ${CMAKE_SOURCE_DIR}/packaging/brackwater.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME brackwater)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The Debian package, built from the dynamically linked binary against
# Debian's own zlib and libpng: dpkg-shlibdeps (from dpkg-dev) computes its
# dependencies. The package's version is the project's and the Debian
# revision of the latest entry in packaging/changelog, which must be an
# entry for this version.
file(STRINGS ${CMAKE_SOURCE_DIR}/packaging/changelog BRACKWATER_CHANGELOG_TOP LIMIT_COUNT 1)
if(NOT BRACKWATER_CHANGELOG_TOP MATCHES "^brackwater \\(([^)-]+)-([^)]+)\\) "
   OR NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "packaging/changelog: the latest entry must be brackwater (${PROJECT_VERSION}-N), "
                      "not: ${BRACKWATER_CHANGELOG_TOP}")
endif()
set(BRACKWATER_DEBIAN_REVISION ${CMAKE_MATCH_2})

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
set(CPACK_DEBIAN_PACKAGE_RELEASE ${BRACKWATER_DEBIAN_REVISION})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_SOURCE_DIR}/cmake/cpack_project.cmake)
if(BRACKWATER_STATIC)
  # A statically linked binary carries its own copies of zlib and libpng,
  # which Debian does not accept in a package: the static build makes none.
  message(STATUS "BRACKWATER_STATIC is on: no Debian package (cpack) for this build")
else()
  include(CPack)
endif()
