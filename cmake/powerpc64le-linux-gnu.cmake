# Cross-building for 64-bit little-endian POWER Linux, Debian's ppc64el, with
# `tools/cross-setup ppc64el` installing what it needs. What every target
# shares is in cross-linux-gnu.cmake.
set(PLUMBLINE_TRIPLET powerpc64le-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR ppc64le)
set(PLUMBLINE_QEMU qemu-ppc64le)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux-gnu.cmake)
