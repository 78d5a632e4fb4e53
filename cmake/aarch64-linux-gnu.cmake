# Cross-building for 64-bit Arm Linux, Debian's arm64, on a Debian machine of
# another architecture (`tools/cross-setup arm64` installs what it needs):
#
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
#
# What every target shares is in `cross-linux-gnu.cmake`.
set(PLUMBLINE_TRIPLET aarch64-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(PLUMBLINE_QEMU qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux-gnu.cmake)
