# Cross-building for 64-bit Arm Linux on a Debian machine of another
# architecture (`tools/install-deps arm64` installs what it needs):
#
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
#
# The compiler is Debian's cross compiler, with its own C library and
# libstdc++ for linking; RE2 and GoogleTest are the arm64 packages of Debian's
# multiarch, whose files lie in /usr/lib/aarch64-linux-gnu beside the
# machine's own. The build's programs run under qemu-user, which CMake puts
# before them in every test it runs, and which the tests put before the
# command they start (tests/binary_runner.h).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# pkg-config looks only at the arm64 packages' .pc files (and the
# architecture-independent ones), never at the machine's own RE2.
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# Tools (cpack, python3, dpkg-deb) are the machine's own; libraries, headers
# and CMake packages are found under the arm64 library directories, which
# CMake searches first as it knows the compiler's multiarch name.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)

# `-L /`: the arm64 dynamic loader and shared libraries are found where
# multiarch installs them (/lib/ld-linux-aarch64.so.1, /usr/lib/aarch64-linux-gnu),
# rather than under qemu's default prefix of /etc/qemu-binfmt.
find_program(PLUMBLINE_QEMU_AARCH64 qemu-aarch64)
if(PLUMBLINE_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${PLUMBLINE_QEMU_AARCH64};-L;/")
endif()
