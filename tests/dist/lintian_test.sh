#!/bin/sh
# lintian_test.sh CPACK BUILD_DIR: Debian's package checker, lintian, finds no
# error and no warning in the .deb that `cpack -G DEB` makes; the static
# binary's tag is overridden by the package itself. Prints lintian's output,
# overridden tags included. Exits with 77 (skipped) where lintian or dpkg-dev
# is missing.
set -eu
cpack=$1 build=$2
for tool in lintian dpkg-shlibdeps; do
  command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: no $tool"; exit 77; }
done
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 ||
  { cat "$out/cpack.log"; fail "cpack -G DEB failed"; }
set -- "$out"/*.deb
[ $# -eq 1 ] && [ -f "$1" ] || fail "cpack made $# packages"

# The report decides: its E: and W: lines, the overridden tags being O:
# lines (with --show-overrides, --fail-on would count those too). lintian
# warns on standard error when run as root, as in CI; that does not count.
status=0
lintian --fail-on none --show-overrides "$1" >"$out/lintian.out" || status=$?
cat "$out/lintian.out"
[ "$status" -eq 0 ] || fail "lintian could not check the package (status $status)"
! grep -E '^[EW]: ' "$out/lintian.out" >/dev/null || fail "lintian reports errors or warnings"
echo "lintian $(lintian --version | sed 's/^Lintian v//'): no error, no warning"
