# shellcheck shell=sh
# Sourced by the package tests: how they fail, skip and make a package.

fail() { echo "FAIL: $*"; exit 1; }

# need TOOL...: exits with 77 (skipped) unless every TOOL is on the PATH.
need() {
  for tool in "$@"; do
    command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: no $tool"; exit 77; }
  done
}

# make_package GENERATOR CPACK BUILD_DIR OUT: cpack with GENERATOR (DEB or
# TGZ) on the build tree's configuration, into OUT.
make_package() {
  "$2" -G "$1" --config "$3/CPackConfig.cmake" -B "$4" >"$4/cpack.log" 2>&1 ||
    { cat "$4/cpack.log"; fail "cpack -G $1 failed"; }
}

# make_deb CPACK BUILD_DIR OUT: the .deb of the build tree, made into OUT;
# sets deb to its path, and fails unless exactly one package was made.
make_deb() {
  make_package DEB "$@"
  set -- "$3"/*.deb
  if [ $# -ne 1 ] || [ ! -f "$1" ]; then fail "cpack made $# packages"; fi
  # shellcheck disable=SC2034  # read by the scripts that source this
  deb=$1
}
