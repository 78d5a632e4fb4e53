#!/bin/sh
# plain_build_test.sh SOURCE_DIR: the plain `cmake -S . -B build && cmake
# --build build` of a machine that has CMake and a compiler but not what the
# tests need. With RE2 hidden from pkg-config (an empty PKG_CONFIG_LIBDIR), a
# fresh tree configures, says in one line that the tests are off and why,
# holds no test, builds, and its command checks the examples. With
# GoogleTest hidden from CMake, configuring says so in the same line. The
# build runs PLUMBLINE_TEST_JOBS compilers (2 by default).
set -eu
source_dir=$1
tmp=$(mktemp -d "${TMPDIR:-/tmp}/plumbline-$$-XXXXXX")
trap 'rm -rf "$tmp"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# tests_off_line TREE LOG: sets line to the line of LOG about the tests,
# which must be the only one; and TREE must hold no test.
tests_off_line() {
  grep -v '^-- Build files have been written to: ' "$2" | grep -i -e test -e re2 >"$2.tests" || true
  [ "$(wc -l <"$2.tests")" = 1 ] || { cat "$2"; fail "configuring wrote $(wc -l <"$2.tests") lines about the tests, not one"; }
  ctest --test-dir "$1" -N | grep -qx 'Total Tests: 0' || fail "$1 holds tests"
  line=$(cat "$2.tests")
}

PKG_CONFIG_LIBDIR='' cmake -S "$source_dir" -B "$tmp/no-re2" >"$tmp/no-re2.log" 2>&1 ||
  { cat "$tmp/no-re2.log"; fail "configuring without RE2 failed"; }
tests_off_line "$tmp/no-re2" "$tmp/no-re2.log"
[ "$line" = "-- Tests off: they need RE2 (libre2-dev, found by pkg-config); tools/install-deps build installs what they need" ] ||
  fail "configuring without RE2 said: $line"

CMAKE_BUILD_PARALLEL_LEVEL=${PLUMBLINE_TEST_JOBS:-2} cmake --build "$tmp/no-re2" >"$tmp/build.log" 2>&1 ||
  { tail -n 30 "$tmp/build.log"; fail "building without RE2 failed"; }
out=$(cd "$source_dir/examples/consistent" && "$tmp/no-re2/plumbline") ||
  fail "the command failed in examples/consistent"
[ "$out" = "✓ 4 requirements consistent with roadmap" ] || fail "the command printed: $out"
status=0
(cd "$source_dir/examples/drifting" && "$tmp/no-re2/plumbline") 2>/dev/null || status=$?
[ "$status" = 1 ] || fail "the command gave status $status in examples/drifting, not 1"

cmake -S "$source_dir" -B "$tmp/no-gtest" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
  >"$tmp/no-gtest.log" 2>&1 || { cat "$tmp/no-gtest.log"; fail "configuring without GoogleTest failed"; }
tests_off_line "$tmp/no-gtest" "$tmp/no-gtest.log"
[ "$line" = "-- Tests off: they need GoogleTest (libgtest-dev); tools/install-deps build installs what they need" ] ||
  fail "configuring without GoogleTest said: $line"
echo "without RE2 or GoogleTest the command builds, runs, and the tests are off in one line"
