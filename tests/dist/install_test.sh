#!/bin/sh
# install_test.sh BUILD_DIR SOURCE_DIR [EMULATOR]: `cmake --install` into a
# scratch prefix gives bin/plumbline and bin/plumbline-explain, which run,
# share/man/man1/plumbline.1.gz and plumbline-explain.1.gz, the man pages of
# the build tree (their version filled in) compressed, the README and the
# documents' rules as the build tree ships them in share/doc/plumbline/, and
# nothing else. EMULATOR, in a build for another architecture, runs the
# binary: its words separated by spaces.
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
./bin/plumbline-explain
./share/doc/plumbline/README.md
./share/doc/plumbline/documents.md
./share/man/man1/plumbline-explain.1.gz
./share/man/man1/plumbline.1.gz" ] || fail "the prefix holds: $files"
for command in plumbline plumbline-explain; do
  [ -x "$prefix/bin/$command" ] || fail "bin/$command is not executable"
  gzip -dc "$prefix/share/man/man1/$command.1.gz" | cmp -s - "$build/doc/$command.1" ||
    fail "share/man/man1/$command.1.gz is not the build tree's doc/$command.1"
done
for doc in README.md documents.md; do
  cmp -s "$prefix/share/doc/plumbline/$doc" "$build/doc/shipped/$doc" ||
    fail "share/doc/plumbline/$doc is not the build tree's doc/shipped/$doc"
done
out=$(cd "$source/examples/consistent" && $emulator "$prefix/bin/plumbline") ||
  fail "the installed binary gave status $? on examples/consistent"
[ "$out" = "✓ 4 requirements consistent with roadmap" ] ||
  fail "the installed binary printed: $out"
out=$(cd "$source/examples/consistent" && $emulator "$prefix/bin/plumbline-explain") ||
  fail "the installed plumbline-explain gave status $? on examples/consistent: $out"
echo "installed bin/plumbline, bin/plumbline-explain, their man pages and share/doc/plumbline/"
