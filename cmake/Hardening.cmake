# Hardening, as Debian builds its own programs (dpkg-buildflags with
# hardening=+all): the command reads Markdown that anyone can put in a pull
# request, so a fault in it must not be a way in.
#
# Included before any target is made: the compile hardening below holds for
# every program and library of the build, the command's core, the dynamic
# command of the fault-injection tests, the tests, benchmarks and fuzzers
# alike, so that what is tested and measured is the code the command runs.
# Each command's own link mode and link hardening come from
# plumbline_command(TARGET), the one place that any program of cmd/ takes
# them from.
include(CheckCXXCompilerFlag)
include(CheckCXXSourceCompiles)

set(CMAKE_REQUIRED_QUIET ON)  # configuring speaks only of what is missing

# A canary in every function with an array or an address taken of a local,
# checked before it returns (-fstack-protector-strong); a large or variable
# stack frame touched page by page, so that it cannot jump the guard page
# into another mapping (-fstack-clash-protection, where the compiler has it
# for the target); and a format string that is not a literal refused where
# it is given no arguments.
add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
check_cxx_compiler_flag(-fstack-clash-protection PLUMBLINE_HAS_STACK_CLASH_PROTECTION)
if(PLUMBLINE_HAS_STACK_CLASH_PROTECTION)
  add_compile_options(-fstack-clash-protection)
endif()

# The C library's checked forms of the copies, reads and formats whose
# buffer's size the compiler knows (_FORTIFY_SOURCE=2). They need the
# optimiser (the C library warns without it, which -Werror makes an error),
# so not in a Debug build; and the sanitizers check the same accesses
# themselves and replace those calls, so not under them or the fuzzers. A
# level the compiler sets of its own accord is replaced, not redefined.
if(NOT PLUMBLINE_SANITIZE AND NOT PLUMBLINE_FUZZ)
  add_compile_options("$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE>"
                      "$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-D_FORTIFY_SOURCE=2>")
endif()

# Position-independent code in programs and the static libraries they link,
# whatever the compiler's default, so that the command can be loaded at an
# address of the kernel's choosing. (A shared or loadable library is given
# -fPIC by CMake itself.)
add_compile_options(
  "$<$<IN_LIST:$<TARGET_PROPERTY:TYPE>,EXECUTABLE;STATIC_LIBRARY;OBJECT_LIBRARY>:-fPIE>")

# A command linked statically (PLUMBLINE_STATIC, the release build's default)
# starts in a fraction of the time of a dynamic one: no dynamic loader has to
# find, map and relocate libstdc++ and the C library. Debian ships libstdc++.a
# and libc.a, and the command needs nothing that glibc loads at run time (no
# NSS, no iconv, no dlopen). It is linked as a static position-independent
# executable (-static-pie): the kernel loads it at an address of its own
# choosing, and it relocates itself before main, without a loader, so that it
# starts nearly as fast as one at a fixed address and runs alone in an empty
# root all the same. Where the toolchain cannot link one (a C library without
# the start-up code for it, rcrt1.o), the command is linked -static at a fixed
# address instead, and configuring says so.
if(CMAKE_BUILD_TYPE STREQUAL "Release")
  set(PLUMBLINE_STATIC_DEFAULT ON)
else()
  set(PLUMBLINE_STATIC_DEFAULT OFF)
endif()
option(PLUMBLINE_STATIC "Link the command statically" ${PLUMBLINE_STATIC_DEFAULT})
set(CMAKE_REQUIRED_FLAGS -fPIE)
set(CMAKE_REQUIRED_LINK_OPTIONS -static-pie)
check_cxx_source_compiles([[
#include <cstdio>
static const char greeting[] = "linked";
int main() { return std::puts(greeting) < 0; }
]] PLUMBLINE_LINKS_STATIC_PIE)
unset(CMAKE_REQUIRED_LINK_OPTIONS)
unset(CMAKE_REQUIRED_FLAGS)
if(PLUMBLINE_STATIC AND NOT PLUMBLINE_LINKS_STATIC_PIE)
  message(STATUS "The toolchain links no -static-pie: the command is linked -static, "
    "at a fixed address")
endif()

# The linker's hardening: the relocated data read-only once the program has
# started (-z relro), every symbol bound at start-up so that nothing of it
# stays writable (-z now), the code in a mapping of its own, apart from the
# ELF headers and the read-only data, so that no byte of data can be run as
# code (-z separate-code: GNU ld's default on x86 only), and a stack that is
# never executable (-z noexecstack), whatever an object of the C library asks.
set(PLUMBLINE_HARDENED_LINK_OPTIONS -Wl,-z,relro -Wl,-z,now)
include(CheckLinkerFlag)
foreach(flag separate-code noexecstack)
  string(MAKE_C_IDENTIFIER "PLUMBLINE_LINKER_${flag}" known)
  check_linker_flag(CXX "-Wl,-z,${flag}" ${known})
  if(${known})
    list(APPEND PLUMBLINE_HARDENED_LINK_OPTIONS "-Wl,-z,${flag}")
  endif()
endforeach()

unset(CMAKE_REQUIRED_QUIET)

# plumbline_command(TARGET [DYNAMIC]): links the command TARGET as the
# release links it: statically where PLUMBLINE_STATIC is on (-static-pie, or
# -static where the toolchain has none), otherwise, or with DYNAMIC, as a
# dynamic position-independent executable; and with the linker's hardening
# either way.
function(plumbline_command target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "DYNAMIC" "" "")
  if(PLUMBLINE_STATIC AND NOT arg_DYNAMIC)
    if(PLUMBLINE_LINKS_STATIC_PIE)
      target_link_options(${target} PRIVATE -static-pie)
    else()
      target_link_options(${target} PRIVATE -static)
    endif()
  else()
    target_link_options(${target} PRIVATE -pie)
  endif()
  target_link_options(${target} PRIVATE ${PLUMBLINE_HARDENED_LINK_OPTIONS})
endfunction()
