#!/bin/sh
# deb_test.sh CPACK BUILD_DIR BINARY SOURCE_DIR VERSION [EMULATOR]: `cpack -G
# DEB` in the build tree makes one .deb of the project's version that holds
# exactly the two binaries (plumbline and plumbline-explain), their man pages,
# the copyright file, the changelog, the README and the documents' rules as
# the build tree ships them, compressed with gzip -9n, and the lintian
# override; whose changelog's latest entry is that version; whose
# copyright file names the licences of the libraries linked into the binary;
# whose binary runs; whose Architecture and file name are those of the
# binary's machine, in dpkg's names (amd64, arm64, i386, armhf, s390x,
# ppc64el, riscv64, ...); and whose Depends names the package of every shared
# library the binary needs (none when it is statically linked). EMULATOR, in a
# build for another architecture, runs the binary: its words separated by
# spaces. Exits with 77 (skipped) where Debian's packaging tools are missing.
set -eu
cpack=$1 build=$2 binary=$3 source=$4 version=$5 emulator=${6:-}
. "$(dirname "$0")/package_lib.sh"
need dpkg-deb dpkg-shlibdeps dpkg-parsechangelog dpkg file readelf ldd nm od
out=$(mktemp -d "${TMPDIR:-/tmp}/plumbline-$$-XXXXXX")
trap 'rm -rf "$out"' EXIT
make_deb "$cpack" "$build" "$out"

files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }')
[ "$files" = "./usr/bin/plumbline
./usr/bin/plumbline-explain
./usr/share/doc/plumbline/README.md.gz
./usr/share/doc/plumbline/changelog.gz
./usr/share/doc/plumbline/copyright
./usr/share/doc/plumbline/documents.md.gz
./usr/share/lintian/overrides/plumbline
./usr/share/man/man1/plumbline-explain.1.gz
./usr/share/man/man1/plumbline.1.gz" ] || fail "the package holds: $files"

[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] ||
  fail "the package's version is $(dpkg-deb -f "$deb" Version), the project's $version"
dpkg-deb -x "$deb" "$out/root"
doc=$out/root/usr/share/doc/plumbline
gzip -dc "$doc/changelog.gz" >"$out/changelog"
logged=$(dpkg-parsechangelog -l "$out/changelog" -S Version)
[ "$logged" = "$version" ] || fail "the changelog's latest entry is $logged, the project is $version"
# gzip -9n: no file name (no FNAME flag in byte 3), no time stamp (bytes 4
# to 7), the best compression (2 in byte 8).
for name in README.md documents.md; do
  # shellcheck disable=SC2046 # od's numbers, a word each
  set -- $(od -An -tu1 -N9 "$doc/$name.gz")
  [ "$1 $2 $(($4 & 8)) $5$6$7$8 $9" = "31 139 0 0000 2" ] ||
    fail "$name.gz is not compressed with gzip -9n"
  gzip -dc "$doc/$name.gz" | cmp -s - "$build/doc/shipped/$name" ||
    fail "/usr/share/doc/plumbline/$name.gz is not the build tree's doc/shipped/$name"
done
# The man page sends its reader there.
grep -qx '\.I /usr/share/doc/plumbline/' "$build/doc/plumbline.1" ||
  fail "the man page does not name /usr/share/doc/plumbline/"

# The binary carries plumbline's code and the C++ and C libraries' only: no
# regular expression engine (RE2, and the abseil it is built on, serve only
# the tests), and the copyright file names exactly those licences.
! nm "$binary" | grep -q '3re2\|4absl' || fail "the packaged binary holds RE2's or abseil's code"
grep -qx 'License: Expat and GPL-3+ with GCC-exception-3.1 exception and LGPL-2.1+' "$doc/copyright" ||
  fail "the copyright file does not name Expat, the GCC runtime's and the C library's licences"
! grep -qi 're2\|abseil\|BSD-3\|Lucent\|Apache' "$doc/copyright" ||
  fail "the copyright file names a library the binary does not hold"

got=$(cd "$source/examples/consistent" && $emulator "$out/root/usr/bin/plumbline") ||
  fail "the packaged binary gave status $? on examples/consistent"
[ "$got" = "✓ 4 requirements consistent with roadmap" ] ||
  fail "the packaged binary printed: $got"
status=0
got=$(cd "$source/examples/drifting" && $emulator "$out/root/usr/bin/plumbline-explain") || status=$?
if [ "$status" -ne 1 ] || [ "$(printf '%s\n' "$got" | sed -n 1p)" != \
  ".brindle/REQUIREMENTS.md:6: REQ-2: status=Pending, expected=Complete (direction=forward)" ]; then
  fail "the packaged plumbline-explain gave status $status on examples/drifting: $got"
fi

# The architecture is the one the packaged binary is built for, in dpkg's
# name, in the control file and in the file name alike: told by the ELF
# header's machine, class (32 or 64 bits), byte order and, for 32-bit Arm,
# the floating-point ABI.
header=$(readelf -h "$out/root/usr/bin/plumbline")
field() { printf '%s\n' "$header" | sed -n "s/^ *$1: *//p"; }
machine=$(field Machine)
case $(field Class)/$(field Data | sed 's/.*, *//')/$machine in
  "ELF64/little endian/Advanced Micro Devices X86-64") arch=amd64 ;;
  "ELF32/little endian/Advanced Micro Devices X86-64") arch=x32 ;;
  "ELF64/little endian/AArch64") arch=arm64 ;;
  "ELF32/little endian/Intel 80386") arch=i386 ;;
  "ELF32/little endian/ARM")
    case $(field Flags) in
      *hard-float*) arch=armhf ;;
      *) arch=armel ;;
    esac
    ;;
  "ELF64/big endian/IBM S/390") arch=s390x ;;
  "ELF64/little endian/PowerPC64") arch=ppc64el ;;
  "ELF64/big endian/PowerPC64") arch=ppc64 ;;
  "ELF64/little endian/RISC-V") arch=riscv64 ;;
  "ELF64/little endian/MIPS R3000") arch=mips64el ;;
  "ELF64/little endian/LoongArch") arch=loong64 ;;
  *) fail "a binary for $machine ($(field Class), $(field Data)), which this test knows no dpkg architecture of" ;;
esac
[ "$(dpkg-deb -f "$deb" Architecture)" = "$arch" ] ||
  fail "Architecture: $(dpkg-deb -f "$deb" Architecture), for a binary for $machine"
name=$(dpkg-deb -f "$deb" Package)_$(dpkg-deb -f "$deb" Version)_$arch.deb
[ "${deb##*/}" = "$name" ] || fail "the package is named ${deb##*/}, not $name"
echo "Architecture: $arch, for a binary for $machine"

# The names in Depends, one a line, without versions or alternatives.
depends=$(dpkg-deb -f "$deb" Depends |
  awk -F'[,|]' '{ for (i = 1; i <= NF; i++) if (split($i, w, " ")) print w[1] }' | sort -u)
needed=$(readelf -d "$binary" | awk '/\(NEEDED\)/ { gsub(/[][]/, "", $5); print $5 }')
if [ -z "$needed" ]; then
  [ -z "$depends" ] || fail "a static binary, yet Depends: $depends"
  echo "statically linked: the package depends on nothing"
  exit 0
fi
for lib in $needed; do
  path=$(ldd "$binary" | awk -v lib="$lib" '$1 == lib { print $3 }')
  [ -n "$path" ] || fail "ldd does not find $lib"
  # dpkg knows a file by the path its package installed it under, which on a
  # merged /usr may be the one without /usr, or the link's target.
  pkg=
  for p in "$path" "${path#/usr}" "/usr$path" "$(readlink -f "$path")"; do
    pkg=$(dpkg -S "$p" 2>/dev/null | sed -n '1s/:.*//p') && [ -n "$pkg" ] && break
  done
  [ -n "$pkg" ] || fail "no package owns $path"
  echo "$depends" | grep -qx "$pkg" || fail "Depends lacks $pkg (for $lib): $depends"
done
echo "Depends: $(dpkg-deb -f "$deb" Depends)"
