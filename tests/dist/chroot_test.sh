#!/bin/sh
# chroot_test.sh CPACK BUILD_DIR SOURCE_DIR VERSION PROCESSOR LINKAGE [EMULATOR]:
# the release tarball's bin/plumbline needs nothing from the system it runs
# on. It is run with chroot in a root that holds nothing but that binary and
# the planning documents of the three examples (no C library, no loader, no
# /etc, /dev or /proc), and gives each example's outcome. Exits with 77
# (skipped) where that cannot be shown: a binary that is not linked
# statically (LINKAGE is not "static"), one for another architecture (an
# EMULATOR given, which would have to be in the root too), or where chroot is
# not permitted (not root, or a sandbox that forbids it).
set -eu
cpack=$1 build=$2 source=$3 version=$4 processor=$5 linkage=$6 emulator=${7:-}
. "$(dirname "$0")/package_lib.sh"
[ "$linkage" = static ] || { echo "SKIP: a $linkage build; only a static binary runs alone"; exit 77; }
[ -z "$emulator" ] || { echo "SKIP: a binary for $processor runs only under $emulator"; exit 77; }
[ "$(id -u)" -eq 0 ] || { echo "SKIP: chroot needs root"; exit 77; }
PATH=$PATH:/usr/sbin:/sbin
need chroot tar
tmp=$(mktemp -d "${TMPDIR:-/tmp}/plumbline-$$-XXXXXX")
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/packages"
make_package TGZ "$cpack" "$build" "$tmp/packages"
name=plumbline-$version-Linux-$processor
tar -xzf "$tmp/packages/$name.tar.gz" -C "$tmp"

root=$tmp/root
mkdir -p "$root/bin"
cp "$tmp/$name/bin/plumbline" "$root/bin/"
for example in consistent drifting no-table; do
  mkdir -p "$root/$example"
  cp -R "$source/examples/$example/.brindle" "$root/$example/"
done

# run EXAMPLE STATUS FIRST-LINE: the binary in the root, on the example's
# documents given by their paths there (chroot starts it in the root's /).
run() {
  status=0
  got=$(chroot "$root" /bin/plumbline "/$1/.brindle/ROADMAP.md" "/$1/.brindle/REQUIREMENTS.md" 2>&1) ||
    status=$?
  case $got in
    "chroot: cannot change root directory to"*"Operation not permitted"*)
      echo "SKIP: chroot is not permitted here: $got"; exit 77 ;;
  esac
  [ "$status" -eq "$2" ] || fail "in the bare root, on examples/$1 the binary gave status $status: $got"
  [ "$(printf '%s\n' "$got" | sed -n 1p)" = "$3" ] ||
    fail "in the bare root, on examples/$1 the binary printed: $got"
}
run consistent 0 "✓ 4 requirements consistent with roadmap"
run drifting 1 "requirements drift detected (2):"
run no-table 2 "plumbline: no REQ rows found in /no-table/.brindle/REQUIREMENTS.md"
echo "the root held only:"
(cd "$root" && find . -type f | sort)
