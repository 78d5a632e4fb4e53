# Cross-building for IBM Z Linux (64-bit, big-endian), Debian's s390x, with
# `tools/cross-setup s390x` installing what it needs. What every target shares
# is in cross-linux-gnu.cmake.
set(PLUMBLINE_TRIPLET s390x-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(PLUMBLINE_QEMU qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux-gnu.cmake)
