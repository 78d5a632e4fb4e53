#!/bin/sh
# install_test.sh BUILD_DIR SOURCE_DIR [EMULATOR]: `cmake --install` into a
# scratch prefix gives bin/plumbline, which runs, and
# share/man/man1/plumbline.1.gz, the man page of the build tree (its version
# filled in) compressed, and nothing else. EMULATOR, in a build for another
# architecture, runs the binary: its words separated by spaces.
set -eu
build=$1 source=$2 emulator=${3:-}
tmp=$(mktemp -d "${TMPDIR:-/tmp}/plumbline-$$-XXXXXX")
trap 'rm -rf "$tmp"' EXIT
prefix=$tmp/prefix
. "$(dirname "$0")/package_lib.sh"

cmake --install "$build" --prefix "$prefix" >"$tmp/install.log" 2>&1 ||
  { cat "$tmp/install.log"; fail "cmake --install failed"; }

files=$(cd "$prefix" && find . -type f | sort)
[ "$files" = "./bin/plumbline
./share/man/man1/plumbline.1.gz" ] || fail "the prefix holds: $files"
[ -x "$prefix/bin/plumbline" ] || fail "bin/plumbline is not executable"
gzip -dc "$prefix/share/man/man1/plumbline.1.gz" | cmp -s - "$build/doc/plumbline.1" ||
  fail "share/man/man1/plumbline.1.gz is not the build tree's doc/plumbline.1"
out=$(cd "$source/examples/consistent" && $emulator "$prefix/bin/plumbline") ||
  fail "the installed binary gave status $? on examples/consistent"
[ "$out" = "✓ 4 requirements consistent with roadmap" ] ||
  fail "the installed binary printed: $out"
echo "installed bin/plumbline and share/man/man1/plumbline.1.gz"
