# Cross-building for 64-bit RISC-V Linux, Debian's riscv64, with
# `tools/cross-setup riscv64` installing what it needs. riscv64 is an
# architecture of Debian 13, not of Debian 12, which has the cross compiler
# but no riscv64 packages to link with. What every target shares is in
# `cross-linux-gnu.cmake`.
set(PLUMBLINE_TRIPLET riscv64-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(PLUMBLINE_QEMU qemu-riscv64)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux-gnu.cmake)
