# Read by cpack once per generator.

# The packages' time stamps: those of every file in them, and of the archives
# and the gzip streams themselves. cpack takes them from SOURCE_DATE_EPOCH;
# unless the caller sets it, it is the date of this version's entry in
# doc/changelog (Packaging.cmake reads it), so that two builds of a commit
# give the same bytes, and so does a rebuild of the release's tag later.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  set(ENV{SOURCE_DATE_EPOCH} "${CPACK_PLUMBLINE_SOURCE_DATE_EPOCH}")
endif()

# Which components each package holds: both the command and its man page; the
# .deb the Debian documentation (the shipped documents compressed among it)
# and lintian override, the tarball the shipped documents and the licence
# and the copyright file at its top.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_COMPONENTS_ALL runtime debian)
elseif(CPACK_GENERATOR STREQUAL "TGZ")
  set(CPACK_COMPONENTS_ALL runtime documentation archive)
  # Unpacked, the tarball makes one directory named like itself.
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
  message(FATAL_ERROR "plumbline is packaged with cpack -G DEB or -G TGZ, not ${CPACK_GENERATOR}")
endif()

# Without dpkg-shlibdeps (Debian's dpkg-dev) CPack would quietly build a .deb
# that lists no dependencies at all, so the DEB generator stops instead.
if(CPACK_GENERATOR STREQUAL "DEB")
  find_program(PLUMBLINE_DPKG_SHLIBDEPS dpkg-shlibdeps)
  if(NOT PLUMBLINE_DPKG_SHLIBDEPS)
    message(FATAL_ERROR "cpack -G DEB needs dpkg-shlibdeps to compute the "
      "package's dependencies: apt-get install dpkg-dev")
  endif()
endif()
