# Read by cpack once per generator. Without dpkg-shlibdeps (Debian's dpkg-dev)
# CPack would quietly build a .deb that lists no dependencies at all, so the
# DEB generator stops instead.
if(CPACK_GENERATOR STREQUAL "DEB")
  find_program(PLUMBLINE_DPKG_SHLIBDEPS dpkg-shlibdeps)
  if(NOT PLUMBLINE_DPKG_SHLIBDEPS)
    message(FATAL_ERROR "cpack -G DEB needs dpkg-shlibdeps to compute the "
      "package's dependencies: apt-get install dpkg-dev")
  endif()
endif()
