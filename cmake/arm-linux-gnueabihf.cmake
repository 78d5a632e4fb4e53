# Cross-building for 32-bit Arm Linux (ARMv7, hardware floating point),
# Debian's armhf, with `tools/cross-setup armhf` installing what it needs.
# What every target shares is in `cross-linux-gnu.cmake`.
set(PLUMBLINE_TRIPLET arm-linux-gnueabihf)
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(PLUMBLINE_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux-gnu.cmake)
