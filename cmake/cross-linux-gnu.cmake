# What every cross toolchain file of this directory shares; each sets, before
# including it:
#
#   PLUMBLINE_TRIPLET      the GNU triplet of Debian's cross compiler
#                          (aarch64-linux-gnu for g++-aarch64-linux-gnu)
#   PLUMBLINE_MULTIARCH    the target's library directory name under /usr/lib,
#                          where it differs from the triplet (i386-linux-gnu)
#   CMAKE_SYSTEM_PROCESSOR the target's processor as `uname -m` names it there
#                          (it names the release tarball)
#   PLUMBLINE_QEMU         the qemu-user program that runs the target's binaries
#   PLUMBLINE_RUNS_ON      the build machines' processors that run them without
#                          it (x86_64 for i686)
#
# The compiler is Debian's cross compiler, with its own C library and
# libstdc++ for linking. RE2 and GoogleTest are the target's Debian packages,
# found in one of two places:
#
# - Debian's multiarch (tools/install-deps ARCH): their files lie in
#   /usr/lib/MULTIARCH beside the machine's own, and their shared libraries
#   and dynamic loader where the target's programs look for them.
# - A sysroot, -DPLUMBLINE_SYSROOT=DIR: the same packages and the target's C
#   library and libstdc++ unpacked into DIR (tools/cross-setup makes it), for
#   an architecture whose packages apt cannot install beside the machine's
#   (on Debian 12, s390x's libc6 lags the security update of amd64's).
#
# The build's programs run under qemu-user, which CMake puts before them in
# every test it runs, and which the tests put before the command they start
# (tests/binary_runner.h); or, on a machine that runs them itself, directly.
set(CMAKE_SYSTEM_NAME Linux)
if(NOT PLUMBLINE_MULTIARCH)
  set(PLUMBLINE_MULTIARCH ${PLUMBLINE_TRIPLET})
endif()

set(CMAKE_C_COMPILER ${PLUMBLINE_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${PLUMBLINE_TRIPLET}-g++)

set(PLUMBLINE_SYSROOT "" CACHE PATH
  "A directory with the target's packages unpacked (tools/cross-setup); empty: multiarch")
# The projects CMake builds to check the compiler read this file again: they
# need the sysroot too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES PLUMBLINE_SYSROOT)

# pkg-config looks only at the target's packages' .pc files (and the
# architecture-independent ones), never at the machine's own RE2; in a sysroot
# the paths they give are taken as the sysroot's.
if(PLUMBLINE_SYSROOT)
  set(CMAKE_FIND_ROOT_PATH ${PLUMBLINE_SYSROOT})
endif()
set(ENV{PKG_CONFIG_LIBDIR}
  "${PLUMBLINE_SYSROOT}/usr/lib/${PLUMBLINE_MULTIARCH}/pkgconfig:${PLUMBLINE_SYSROOT}/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "${PLUMBLINE_SYSROOT}")

# Tools (cpack, python3, dpkg-deb) are the machine's own; libraries, headers
# and CMake packages are found under the target's library directories, which
# CMake searches first as it knows the compiler's multiarch name.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)

# qemu's -L: where the target's dynamic loader and shared libraries are found,
# / under multiarch (/lib/ld-linux-aarch64.so.1, /usr/lib/aarch64-linux-gnu),
# rather than qemu's default prefix of /etc/qemu-binfmt.
if(CMAKE_HOST_SYSTEM_PROCESSOR IN_LIST PLUMBLINE_RUNS_ON)
  set(PLUMBLINE_RUNS_NATIVELY ON)
else()
  find_program(PLUMBLINE_QEMU_PROGRAM ${PLUMBLINE_QEMU})
  if(PLUMBLINE_QEMU_PROGRAM)
    if(PLUMBLINE_SYSROOT)
      set(CMAKE_CROSSCOMPILING_EMULATOR "${PLUMBLINE_QEMU_PROGRAM};-L;${PLUMBLINE_SYSROOT}")
    else()
      set(CMAKE_CROSSCOMPILING_EMULATOR "${PLUMBLINE_QEMU_PROGRAM};-L;/")
    endif()
  endif()
endif()
