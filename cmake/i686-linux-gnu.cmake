# Cross-building for 32-bit x86 Linux, Debian's i386, with `tools/cross-setup
# i386` installing what it needs. Its programs run natively on an x86-64
# machine, whose kernel runs i386 programs. What every target shares is in
# `cross-linux-gnu.cmake`.
set(PLUMBLINE_TRIPLET i686-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(PLUMBLINE_QEMU qemu-i386)
set(PLUMBLINE_MULTIARCH i386-linux-gnu)
set(PLUMBLINE_RUNS_ON x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux-gnu.cmake)
