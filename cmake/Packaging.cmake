# Installing and packaging: `cmake --install` puts the command in bin/, its
# man page in share/man/man1/ and the README and the documents' rules in
# share/doc/plumbline/ under the prefix; `cpack -G DEB` in the build tree
# makes a Debian package of them with the files Debian asks for, and `cpack
# -G TGZ` a release tarball with the licence.
include(GNUInstallDirs)

# --- Who makes it. One address of the project, for the package's Maintainer
# field, the copyright file and the changelog (doc/changelog).
set(PLUMBLINE_CONTACT "plumbline developers <plumbline@example.com>")

# --- Two builds of one commit give the same packages, byte for byte, whoever
# builds them where. What could differ is pinned here: the packages' time
# stamps (below), and the paths of the source and build trees, which the
# compiler writes wherever code names its own file (__FILE__, debugging
# information). None reaches the stripped release binary today; mapped to
# ".", none can later either. Files get their modes from install() itself,
# owners are cpack's own (root), and the gzip streams have no name or time of
# their own. What cpack leaves to the builder is the umask, which shapes the
# modes of the directories and of the .deb's ar members it makes:
# tools/release (`make release`) sets it.
foreach(target plumbline plumbline_core plumbline-explain plumbline_explain_core)
  target_compile_options(${target} PRIVATE
    -ffile-prefix-map=${PROJECT_SOURCE_DIR}=. -ffile-prefix-map=${PROJECT_BINARY_DIR}=.)
endforeach()

# The packages' time stamps come from SOURCE_DATE_EPOCH where the caller sets
# it, and otherwise from the date of this version's entry in doc/changelog, as
# Debian's dpkg-parsechangelog gives it (its Timestamp): not from the commit,
# so that committing the release's sums afterwards changes nothing a rebuild
# of the tag makes. The date is the entry's trailer line, " -- NAME  DATE";
# GNU date reads its RFC 5322 form (dpkg-parsechangelog itself is only needed
# for the .deb, and configuring must not need it).
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/doc/changelog)
file(STRINGS ${PROJECT_SOURCE_DIR}/doc/changelog changelog_lines)
set(entry_found OFF)
set(entry_date "")
foreach(line IN LISTS changelog_lines)
  if(line MATCHES "^plumbline \\(([^)]*)\\)")
    if(CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
      set(entry_found ON)
    elseif(entry_found)
      break()
    endif()
  elseif(entry_found AND line MATCHES "^ -- .*>  (.+)$")
    set(entry_date "${CMAKE_MATCH_1}")
    break()
  endif()
endforeach()
if(entry_date STREQUAL "")
  message(FATAL_ERROR "doc/changelog has no entry for version ${PROJECT_VERSION} "
    "with a date (\" -- NAME <ADDRESS>  DATE\"); the packages take their time stamps from it")
endif()
execute_process(COMMAND date -u -d "${entry_date}" +%s
  OUTPUT_VARIABLE PLUMBLINE_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
  RESULT_VARIABLE date_status)
if(NOT date_status EQUAL 0 OR NOT PLUMBLINE_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
  message(FATAL_ERROR "doc/changelog: the date of version ${PROJECT_VERSION}'s entry, "
    "'${entry_date}', is not one GNU date reads")
endif()
# Passed on to cpack (CPackProjectConfig.cmake), which reads only CPACK_ names.
set(CPACK_PLUMBLINE_SOURCE_DATE_EPOCH ${PLUMBLINE_SOURCE_DATE_EPOCH})

# --- The man page, with the project's version filled in, compressed as Debian
# wants it (gzip -9n: no name, no time stamp, so the same bytes every build).
configure_file(${PROJECT_SOURCE_DIR}/doc/plumbline.1.in ${PROJECT_BINARY_DIR}/doc/plumbline.1 @ONLY)
# The page once more where `man plumbline` finds it with the build tree on
# PATH (man-db looks in man/ beside each directory of PATH) or its man/ on
# MANPATH, as the README's quick start puts it.
configure_file(${PROJECT_SOURCE_DIR}/doc/plumbline.1.in ${PROJECT_BINARY_DIR}/man/man1/plumbline.1 @ONLY)
add_custom_command(
  OUTPUT ${PROJECT_BINARY_DIR}/doc/plumbline.1.gz
  COMMAND gzip -9n -c ${PROJECT_BINARY_DIR}/doc/plumbline.1 > ${PROJECT_BINARY_DIR}/doc/plumbline.1.gz
  DEPENDS ${PROJECT_BINARY_DIR}/doc/plumbline.1
  COMMENT "Compressing the man page")
# plumbline-explain's, alike.
configure_file(${PROJECT_SOURCE_DIR}/doc/plumbline-explain.1.in
  ${PROJECT_BINARY_DIR}/doc/plumbline-explain.1 @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/doc/plumbline-explain.1.in
  ${PROJECT_BINARY_DIR}/man/man1/plumbline-explain.1 @ONLY)
add_custom_command(
  OUTPUT ${PROJECT_BINARY_DIR}/doc/plumbline-explain.1.gz
  COMMAND gzip -9n -c ${PROJECT_BINARY_DIR}/doc/plumbline-explain.1 >
    ${PROJECT_BINARY_DIR}/doc/plumbline-explain.1.gz
  DEPENDS ${PROJECT_BINARY_DIR}/doc/plumbline-explain.1
  COMMENT "Compressing plumbline-explain's man page")

# --- The changelog of the Debian package, compressed the same way.
add_custom_command(
  OUTPUT ${PROJECT_BINARY_DIR}/doc/changelog.gz
  COMMAND gzip -9n -c ${PROJECT_SOURCE_DIR}/doc/changelog > ${PROJECT_BINARY_DIR}/doc/changelog.gz
  DEPENDS ${PROJECT_SOURCE_DIR}/doc/changelog
  COMMENT "Compressing the changelog")

# --- The machine-readable copyright file: plumbline's licence and those of
# the libraries linked into the static binary (the C++ and C libraries and
# GCC's runtime; the command links nothing else).
configure_file(${PROJECT_SOURCE_DIR}/doc/copyright.in ${PROJECT_BINARY_DIR}/doc/copyright @ONLY)

# --- The README and the documents' rules (doc/documents.md), side by side in
# the documentation directory, their links to each other leading there and
# their links to the rest of the source tree, which is not shipped, given way
# to their text (cmake/shipped-docs.sed); plain, and compressed for the .deb,
# as Debian asks of a file there larger than 4 KiB.
set(shipped_docs "")
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/doc/shipped)
foreach(doc README.md doc/documents.md)
  get_filename_component(name ${doc} NAME)
  set(shipped ${PROJECT_BINARY_DIR}/doc/shipped/${name})
  add_custom_command(
    OUTPUT ${shipped} ${shipped}.gz
    COMMAND sed -E -f ${PROJECT_SOURCE_DIR}/cmake/shipped-docs.sed ${PROJECT_SOURCE_DIR}/${doc} > ${shipped}
    COMMAND gzip -9n -c ${shipped} > ${shipped}.gz
    DEPENDS ${PROJECT_SOURCE_DIR}/${doc} ${PROJECT_SOURCE_DIR}/cmake/shipped-docs.sed
    COMMENT "Making the shipped ${name}")
  list(APPEND shipped_docs ${shipped})
endforeach()

add_custom_target(plumbline_docs ALL DEPENDS
  ${PROJECT_BINARY_DIR}/doc/plumbline.1.gz
  ${PROJECT_BINARY_DIR}/doc/plumbline-explain.1.gz
  ${PROJECT_BINARY_DIR}/doc/changelog.gz
  ${PROJECT_BINARY_DIR}/doc/copyright
  ${shipped_docs})

# --- What is installed. Four components: `runtime` is what both packages
# hold; `documentation`, the shipped documents plain, is what `cmake
# --install` installs besides and what the tarball holds; `debian` and
# `archive` are only installed into the package they belong to
# (cmake/CPackProjectConfig.cmake picks them).
install(TARGETS plumbline plumbline-explain RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  COMPONENT runtime)
install(FILES ${PROJECT_BINARY_DIR}/doc/plumbline.1.gz
  ${PROJECT_BINARY_DIR}/doc/plumbline-explain.1.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT runtime)
install(FILES ${shipped_docs} DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT documentation)

# The Debian package's documentation, and the one lintian tag it overrides.
list(TRANSFORM shipped_docs APPEND .gz OUTPUT_VARIABLE shipped_docs_gz)
install(FILES ${PROJECT_BINARY_DIR}/doc/copyright ${PROJECT_BINARY_DIR}/doc/changelog.gz
  ${shipped_docs_gz}
  DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT debian EXCLUDE_FROM_ALL)
install(FILES ${PROJECT_SOURCE_DIR}/cmake/lintian-overrides
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME plumbline
  COMPONENT debian EXCLUDE_FROM_ALL)

# The tarball's: the licence and the copyright file at its top.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_BINARY_DIR}/doc/copyright
  DESTINATION . COMPONENT archive EXCLUDE_FROM_ALL)

# --- The package, common to both generators. The version is the project's.
set(CPACK_PACKAGE_NAME plumbline)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "plumbline developers")
set(CPACK_PACKAGE_CONTACT "${PLUMBLINE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "check a requirements table against its roadmap")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "plumbline holds a project's Markdown requirements table against its Markdown\n"
  "roadmap and reports drift both ways: requirements of milestones marked\n"
  "COMPLETE that are not Complete, and Complete requirements of no completed\n"
  "milestone. Its exit status (0 consistent, 1 drift, 2 error) is meant for CI\n"
  "jobs and git hooks.")
set(CPACK_GENERATOR DEB TGZ)
# The installed binary is stripped; the one in the build tree keeps its
# symbols (the copyright file is written from them).
set(CPACK_STRIP_FILES ON)
# One package per generator, of the components CPackProjectConfig.cmake names.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)

# --- The Debian package.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
# The dependencies are whatever dpkg-shlibdeps finds the binary linked
# against; a statically linked binary has none.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

# --- The Debian architecture, in dpkg's names, of the machine the build
# targets, the target's in a cross build: from the compiler's multiarch name
# (CMake's CMAKE_CXX_LIBRARY_ARCHITECTURE, which tells armhf from armel), or
# where the compiler gives none, from the processor. One left unknown is left
# to cpack, which asks dpkg for the build machine's: right only natively.
set(multiarch_dpkg
  x86_64-linux-gnu:amd64 aarch64-linux-gnu:arm64 i386-linux-gnu:i386
  arm-linux-gnueabihf:armhf arm-linux-gnueabi:armel s390x-linux-gnu:s390x
  powerpc64le-linux-gnu:ppc64el powerpc64-linux-gnu:ppc64 riscv64-linux-gnu:riscv64
  mips64el-linux-gnuabi64:mips64el loongarch64-linux-gnu:loong64 x86_64-linux-gnux32:x32)
set(known ${multiarch_dpkg})
list(FILTER known INCLUDE REGEX "^${CMAKE_CXX_LIBRARY_ARCHITECTURE}:")
if(CMAKE_CXX_LIBRARY_ARCHITECTURE AND known)
  string(REGEX REPLACE ".*:" "" CPACK_DEBIAN_PACKAGE_ARCHITECTURE "${known}")
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|amd64|AMD64)$")
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64|ARM64)$")
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^i[3-6]86$")
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE i386)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(s390x|ppc64le|riscv64)$")
  string(REPLACE ppc64le ppc64el CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${CMAKE_SYSTEM_PROCESSOR})
elseif(CMAKE_CROSSCOMPILING)
  message(WARNING "No dpkg architecture known for ${CMAKE_SYSTEM_PROCESSOR} "
    "(${CMAKE_CXX_LIBRARY_ARCHITECTURE}): cpack -G DEB would name this machine's; "
    "set CPACK_DEBIAN_PACKAGE_ARCHITECTURE")
endif()

# --- The release tarball: plumbline-VERSION-Linux-PROCESSOR.tar.gz, the
# target's processor as its `uname -m` names it, in a cross build that of the
# toolchain file (plumbline-0.1.0-Linux-aarch64.tar.gz, ...-Linux-i686.tar.gz),
# with everything under a directory of the same name (CPackProjectConfig.cmake).
set(CPACK_PACKAGE_FILE_NAME
  "${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}")

# Read by cpack itself: per generator, which components go in, and the
# refusal of a .deb whose dependencies could not be computed.
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/CPackProjectConfig.cmake)
# After each package, SHA256SUMS beside it lists it and its checksum.
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/Checksums.cmake)
include(CPack)
