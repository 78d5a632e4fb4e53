# shellcheck shell=sh
# Sourced by tools/install-deps and tools/cross-setup: the Debian
# architectures plumbline is cross-built for, and the GNU triplet of each
# one's cross compiler (g++-TRIPLET), which also names its toolchain file,
# cmake/TRIPLET.cmake.
# shellcheck disable=SC2034  # used by the scripts that source this
cross_arches="arm64, armhf, i386, ppc64el, riscv64 or s390x"

# cross_triplet ARCH: prints the triplet; fails for an architecture not listed.
cross_triplet() {
  case $1 in
    arm64) echo aarch64-linux-gnu ;;
    armhf) echo arm-linux-gnueabihf ;;
    i386) echo i686-linux-gnu ;;
    ppc64el) echo powerpc64le-linux-gnu ;;
    riscv64) echo riscv64-linux-gnu ;;
    s390x) echo s390x-linux-gnu ;;
    *) return 1 ;;
  esac
}
