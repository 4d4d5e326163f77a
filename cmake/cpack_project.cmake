# Read by cpack when it makes the package. Without dpkg-shlibdeps CPack
# would quietly make a package that depends on nothing, which installs on
# systems lacking zlib or libpng: refuse instead.
if(CPACK_GENERATOR STREQUAL "DEB")
  find_program(BRACKWATER_DPKG_SHLIBDEPS dpkg-shlibdeps)
  if(NOT BRACKWATER_DPKG_SHLIBDEPS)
    message(FATAL_ERROR "The Debian package needs dpkg-shlibdeps to compute its dependencies: "
                        "install dpkg-dev (apt-get install dpkg-dev) and run cpack again.")
  endif()
endif()
