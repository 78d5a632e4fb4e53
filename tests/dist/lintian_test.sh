#!/bin/sh
# lintian_test.sh CPACK BUILD_DIR: Debian's package checker, lintian, finds no
# error and no warning in the .deb that `cpack -G DEB` makes; the static
# binary's tag is overridden by the package itself. Prints lintian's output,
# overridden tags included. Exits with 77 (skipped) where lintian or dpkg-dev
# is missing.
set -eu
cpack=$1 build=$2
. "$(dirname "$0")/package_lib.sh"
need lintian dpkg-shlibdeps
out=$(mktemp -d "${TMPDIR:-/tmp}/plumbline-$$-XXXXXX")
trap 'rm -rf "$out"' EXIT
make_deb "$cpack" "$build" "$out"

# The report decides: its E: and W: lines, the overridden tags being O:
# lines (with --show-overrides, --fail-on would count those too). lintian
# warns on standard error when run as root, as in CI; that does not count.
status=0
lintian --fail-on none --show-overrides "$deb" >"$out/lintian.out" || status=$?
cat "$out/lintian.out"
[ "$status" -eq 0 ] || fail "lintian could not check the package (status $status)"
! grep -E '^[EW]: ' "$out/lintian.out" >/dev/null || fail "lintian reports errors or warnings"
echo "lintian $(lintian --version | sed 's/^Lintian v//'): no error, no warning"
