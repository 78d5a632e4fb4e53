#!/bin/sh
# tarball_test.sh CPACK BUILD_DIR SOURCE_DIR VERSION PROCESSOR LINKAGE [EMULATOR]:
# `cpack -G TGZ` makes plumbline-VERSION-Linux-PROCESSOR.tar.gz and a
# SHA256SUMS beside it that checks it. Unpacked, it is one directory named
# like the tarball, holding exactly a stripped bin/plumbline and
# bin/plumbline-explain (statically linked when LINKAGE is "static"), the
# build tree's man pages of both compressed with gzip -9n, the README and the
# documents' rules as the build tree ships them in share/doc/plumbline/,
# every link of theirs leading to a file or heading inside the unpacked
# tarball, and LICENSE and the copyright file at its top; and the binaries
# run from it on the examples give their outcomes. EMULATOR, in a build for
# another architecture, runs the binary: its words separated by spaces.
# Exits with 77 (skipped) where readelf, sha256sum or python3 is missing.
set -eu
cpack=$1 build=$2 source=$3 version=$4 processor=$5 linkage=$6 emulator=${7:-}
. "$(dirname "$0")/package_lib.sh"
need readelf sha256sum od python3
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
$name/bin/plumbline
$name/bin/plumbline-explain
$name/copyright
$name/share/doc/plumbline/README.md
$name/share/doc/plumbline/documents.md
$name/share/man/man1/plumbline-explain.1.gz
$name/share/man/man1/plumbline.1.gz" ] || fail "the tarball holds: $listing"
tar -xzf "$out/$name.tar.gz" -C "$tmp"
top=$tmp/$name

bin=$top/bin/plumbline
for command in plumbline plumbline-explain; do
  [ -x "$top/bin/$command" ] || fail "bin/$command is not executable"
  readelf -S "$top/bin/$command" | grep -q '\.symtab' && fail "bin/$command is not stripped"
  if [ "$linkage" = static ]; then
    readelf -l "$top/bin/$command" | grep -q 'INTERP' && fail "bin/$command is not statically linked"
    readelf -d "$top/bin/$command" | grep -q '(NEEDED)' && fail "bin/$command needs shared libraries"
  fi

  # gzip -9n: no file name (no FNAME flag in byte 3), no time stamp (bytes 4
  # to 7), the best compression (2 in byte 8).
  page=$top/share/man/man1/$command.1.gz
  # shellcheck disable=SC2046  # the bytes are meant to split into words
  set -- $(od -An -tu1 -N9 "$page")
  [ "$1 $2" = "31 139" ] || fail "the man page $command.1 is not gzip-compressed"
  [ $(($4 & 8)) -eq 0 ] || fail "the compressed man page $command.1 keeps a file name"
  [ "$5$6$7$8" = 0000 ] || fail "the compressed man page $command.1 keeps a time stamp"
  [ "$9" -eq 2 ] || fail "the man page $command.1 is not compressed with -9"
  gzip -dc "$page" | cmp -s - "$build/doc/$command.1" ||
    fail "the man page is not the build tree's doc/$command.1"
  title=$(printf '%s' "$command" | tr '[:lower:]' '[:upper:]')
  grep -q "^\.TH $title 1 [^ ]* \"plumbline $version\"" "$build/doc/$command.1" ||
    fail "the man page $command.1 does not give version $version"
done

cmp -s "$top/LICENSE" "$source/LICENSE" || fail "LICENSE differs from the source tree's"
for doc in README.md documents.md; do
  cmp -s "$top/share/doc/plumbline/$doc" "$build/doc/shipped/$doc" ||
    fail "share/doc/plumbline/$doc differs from the build tree's doc/shipped/$doc"
done
python3 "$(dirname "$0")/doc_links_test.py" "$top" "$top/share/doc/plumbline/README.md" \
  "$top/share/doc/plumbline/documents.md" || fail "the shipped documents' links lead nowhere"
grep -qx '\.I share/doc/plumbline/' "$build/doc/plumbline.1" ||
  fail "the man page does not name share/doc/plumbline/"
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
bin=$top/bin/plumbline-explain
run consistent 0 ""
run drifting 1 ".brindle/REQUIREMENTS.md:6: REQ-2: status=Pending, expected=Complete (direction=forward)"
run no-table 1 ".brindle/REQUIREMENTS.md: no REQ rows found"
echo "$name.tar.gz: $(wc -c <"$out/$name.tar.gz") bytes"
tar -tvzf "$out/$name.tar.gz"
