#!/usr/bin/env bash
# reproducible_test.sh SOURCE_DIR: the release of this machine's architecture
# (tools/release), and of arm64 where the cross build's packages are
# installed on an amd64 machine, made twice from two clones of the source tree's commit,
# under differently named directories and with different umasks, with
# SOURCE_DATE_EPOCH unset, gives the same .deb and tarball, byte for byte; and
# every file in both packages carries the date of the version's entry in
# doc/changelog, as dpkg-parsechangelog reads it. Uncommitted changes to
# tracked files are part of the commit tested (commit_under_test.sh),
# untracked files are not. Exits with 77 (skipped) where git or Debian's packaging tools
# are missing.
set -euo pipefail
source=$1
. "$(dirname "$0")/package_lib.sh"
need git sha256sum dpkg-deb dpkg-parsechangelog dpkg-shlibdeps tar
tmp=$(mktemp -d "${TMPDIR:-/tmp}/plumbline-$$-XXXXXX")
trap 'rm -rf "$tmp"' EXIT

commit=$(sh "$(dirname "$0")/commit_under_test.sh" "$source")
case $(uname -m) in
  x86_64) arches=amd64 ;;
  aarch64) arches=arm64 ;;
  *) echo "SKIP: no release for $(uname -m)"; exit 77 ;;
esac
# The arm64 release too, where the cross build's packages are installed
# (tools/install-deps arm64, as for `make test-arm64`).
if [ "$arches" = amd64 ] && command -v aarch64-linux-gnu-g++ >/dev/null &&
  dpkg-query -W -f='${db:Status-Status}\n' libre2-dev:arm64 2>/dev/null | grep -qx installed; then
  arches="amd64 arm64"
fi

# build DIR UMASK: clones the commit into DIR and makes its release there,
# with PLUMBLINE_TEST_JOBS compilers (2 unless set).
jobs=${PLUMBLINE_TEST_JOBS:-2}
build() {
  (
    umask "$2"
    git clone -q --no-checkout "$source" "$1"
    git -C "$1" checkout -q --detach "$commit"
    # shellcheck disable=SC2086  # one word per architecture
    env -u SOURCE_DATE_EPOCH CMAKE_BUILD_PARALLEL_LEVEL="$jobs" \
      "$1/tools/release" "$1/out" $arches >"$1.log" 2>&1 ||
      { cat "$1.log"; exit 1; }
  )
}
first=$tmp/a
second=$tmp/a-second-clone-with-a-longer-name/plumbline
mkdir -p "$(dirname "$second")"
build "$first" 022 &
one=$!
build "$second" 077 &
two=$!
wait "$one" || fail "the first build failed"
wait "$two" || fail "the second build failed"

echo "commit $commit, $arches: SHA-256 of the first build, then of the second"
paste -d ' ' <(awk '{ print $2 ":", $1 }' "$first/out/SHA256SUMS") \
  <(awk '{ print $1 }' "$second/out/SHA256SUMS")
# shellcheck disable=SC2086  # one word per architecture
set -- $arches
[ "$(wc -l <"$first/out/SHA256SUMS")" -eq $(($# * 2)) ] ||
  fail "not one .deb and one tarball for each of $arches: $(cat "$first/out/SHA256SUMS")"
cmp -s "$first/out/SHA256SUMS" "$second/out/SHA256SUMS" || {
  diff "$first/out/SHA256SUMS" "$second/out/SHA256SUMS" || true
  fail "the two builds differ"
}

# The time stamps are the changelog's, not the time of the build.
stamp=$(dpkg-parsechangelog -l "$first/doc/changelog" -S Timestamp)
want=$(date -u -d "@$stamp" '+%Y-%m-%d %H:%M:%S')
for package in "$first"/out/*.deb "$first"/out/*.tar.gz; do
  case $package in
    *.deb) listing=$(dpkg-deb --fsys-tarfile "$package" | tar -tv --full-time --utc) ;;
    *) listing=$(tar -tzv --full-time --utc -f "$package") ;;
  esac
  other=$(printf '%s\n' "$listing" | awk -v want="$want" '$4 " " $5 != want') || true
  [ -z "$other" ] || fail "${package##*/}: files not dated $want (doc/changelog): $other"
done
echo "every file dated $want, the date of doc/changelog's entry"
