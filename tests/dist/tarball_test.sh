#!/bin/sh
# tarball_test.sh CPACK BUILD_DIR SOURCE_DIR VERSION PROCESSOR LINKAGE [EMULATOR]:
# `cpack -G TGZ` makes plumbline-VERSION-Linux-PROCESSOR.tar.gz and a
# SHA256SUMS beside it that checks it. Unpacked, it is one directory named
# like the tarball, holding exactly a stripped bin/plumbline (statically
# linked when LINKAGE is "static"), the build tree's man page compressed with
# gzip -9n, LICENSE, the copyright file and README.md; and the binary run
# from it on the examples gives their three outcomes. EMULATOR, in a build for
# another architecture, runs the binary: its words separated by spaces. Exits
# with 77 (skipped) where readelf or sha256sum is missing.
set -eu
cpack=$1 build=$2 source=$3 version=$4 processor=$5 linkage=$6 emulator=${7:-}
. "$(dirname "$0")/package_lib.sh"
need readelf sha256sum od
tmp=$(mktemp -d "${TMPDIR:-/tmp}/plumbline-$$-XXXXXX")
trap 'rm -rf "$tmp"' EXIT
out=$tmp/packages
mkdir "$out"
make_package TGZ "$cpack" "$build" "$out"
name=plumbline-$version-Linux-$processor
made=$(cd "$out" && for f in *; do if [ -f "$f" ] && [ "$f" != cpack.log ]; then echo "$f"; fi; done)
[ "$made" = "$name.tar.gz
SHA256SUMS" ] || [ "$made" = "SHA256SUMS
$name.tar.gz" ] || fail "cpack made: $made"
[ "$(sed 's/^[0-9a-f]\{64\}  //' "$out/SHA256SUMS")" = "$name.tar.gz" ] ||
  fail "SHA256SUMS lists: $(cat "$out/SHA256SUMS")"
(cd "$out" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not check the tarball"

listing=$(tar -tzf "$out/$name.tar.gz" | grep -v '/$' | sort)
[ "$listing" = "$name/LICENSE
$name/README.md
$name/bin/plumbline
$name/copyright
$name/share/man/man1/plumbline.1.gz" ] || fail "the tarball holds: $listing"
tar -xzf "$out/$name.tar.gz" -C "$tmp"
top=$tmp/$name

bin=$top/bin/plumbline
[ -x "$bin" ] || fail "bin/plumbline is not executable"
readelf -S "$bin" | grep -q '\.symtab' && fail "bin/plumbline is not stripped"
if [ "$linkage" = static ]; then
  readelf -l "$bin" | grep -q 'INTERP' && fail "bin/plumbline is not statically linked"
  readelf -d "$bin" | grep -q '(NEEDED)' && fail "bin/plumbline needs shared libraries"
fi

# gzip -9n: no file name (no FNAME flag in byte 3), no time stamp (bytes 4
# to 7), the best compression (2 in byte 8).
# shellcheck disable=SC2046  # one word per byte
set -- $(od -An -tu1 -N9 "$top/share/man/man1/plumbline.1.gz")
[ "$1 $2" = "31 139" ] || fail "the man page is not gzip-compressed"
[ $(($4 & 8)) -eq 0 ] || fail "the compressed man page keeps a file name"
[ "$5$6$7$8" = 0000 ] || fail "the compressed man page keeps a time stamp"
[ "$9" -eq 2 ] || fail "the man page is not compressed with -9"
gzip -dc "$top/share/man/man1/plumbline.1.gz" | cmp -s - "$build/doc/plumbline.1" ||
  fail "the man page is not the build tree's doc/plumbline.1"
grep -q "^\.TH PLUMBLINE 1 [^ ]* \"plumbline $version\"" "$build/doc/plumbline.1" ||
  fail "the man page does not give version $version"

cmp -s "$top/LICENSE" "$source/LICENSE" || fail "LICENSE differs from the source tree's"
cmp -s "$top/README.md" "$source/README.md" || fail "README.md differs from the source tree's"
cmp -s "$top/copyright" "$build/doc/copyright" || fail "copyright differs from the build tree's"

# The three outcomes, each from its example project.
run() { # run EXAMPLE STATUS FIRST-LINE
  status=0
  got=$(cd "$source/examples/$1" && $emulator "$bin" 2>&1) || status=$?
  [ "$status" -eq "$2" ] || fail "on examples/$1 the binary gave status $status: $got"
  [ "$(printf '%s\n' "$got" | sed -n 1p)" = "$3" ] || fail "on examples/$1 the binary printed: $got"
}
run consistent 0 "✓ 4 requirements consistent with roadmap"
run drifting 1 "requirements drift detected (2):"
run no-table 2 "plumbline: no REQ rows found in .brindle/REQUIREMENTS.md"
echo "$name.tar.gz: $(wc -c <"$out/$name.tar.gz") bytes"
tar -tvzf "$out/$name.tar.gz"
