# Installing and packaging: `cmake --install` puts the command in bin/ and its
# man page in share/man/man1/ under the prefix; `cpack -G DEB` in the build
# tree makes a Debian package of the same files.
include(GNUInstallDirs)

install(TARGETS plumbline RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/doc/plumbline.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_PACKAGE_NAME plumbline)
set(CPACK_PACKAGE_VENDOR "plumbline developers")
set(CPACK_PACKAGE_CONTACT "plumbline developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "check a requirements table against its roadmap")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "plumbline holds a project's Markdown requirements table against its Markdown\n"
  "roadmap and reports drift both ways: requirements of milestones marked\n"
  "COMPLETE that are not Complete, and Complete requirements of no completed\n"
  "milestone. Its exit status (0 consistent, 1 drift, 2 error) is meant for CI\n"
  "jobs and git hooks.")
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
# The dependencies are whatever dpkg-shlibdeps finds the binary linked
# against; a statically linked binary has none.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# A cross build's package is for the target: CPack would otherwise ask dpkg
# for the architecture of the machine that builds it. The target's processor
# in dpkg's name; a native build keeps dpkg's answer.
if(CMAKE_CROSSCOMPILING AND NOT CPACK_DEBIAN_PACKAGE_ARCHITECTURE)
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
  elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|amd64)$")
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
  else()
    message(WARNING "No dpkg architecture known for ${CMAKE_SYSTEM_PROCESSOR}: "
      "cpack -G DEB would name this machine's; set CPACK_DEBIAN_PACKAGE_ARCHITECTURE")
  endif()
endif()
# Archives (cpack -G TGZ) are named for the system and processor they run on,
# plumbline-VERSION-Linux-aarch64.tar.gz, the target's in a cross build.
set(CPACK_SYSTEM_NAME ${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR})
# Read by cpack itself: refuses a .deb whose dependencies could not be
# computed.
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/CPackProjectConfig.cmake)
include(CPack)
