#!/bin/sh
# tools/check-release-sums compares the release built with the sums HEAD
# commits exactly where HEAD is a release's commit: the one that changes
# dist/SHA256SUMS, and the one a tag vX.Y.Z names; on any other commit, and
# where the parent is not in the clone, it compares nothing and says so.
# Usage: release_sums_test.sh SOURCE_DIR.
set -eu
source_dir=$1
command -v git >/dev/null 2>&1 || { echo "SKIP: no git"; exit 77; }
tmp=$(mktemp -d "${TMPDIR:-/tmp}/plumbline-$$-XXXXXX")
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
git() { command git -c user.name=t -c user.email=t@t -c advice.detachedHead=false "$@"; }

version=$(sed -n 's/^project(plumbline VERSION \([0-9][0-9.]*\)[ )].*/\1/p' "$source_dir/CMakeLists.txt")
repo=$tmp/repo
mkdir -p "$repo/tools" "$repo/doc" "$repo/dist" "$tmp/out"
for f in tools/check-release-sums tools/publish-release CMakeLists.txt doc/changelog; do
  cp "$source_dir/$f" "$repo/$f"
done
git init -q "$repo"
git -C "$repo" add .
git -C "$repo" commit -q -m "the release's changes"
echo "the package" >"$tmp/out/plumbline.deb"
(cd "$tmp/out" && sha256sum plumbline.deb >SHA256SUMS)
cp "$tmp/out/SHA256SUMS" "$repo/dist/SHA256SUMS"
git -C "$repo" add dist/SHA256SUMS
git -C "$repo" commit -q -m "the release's sums"
echo "a change" >>"$repo/CMakeLists.txt"
git -C "$repo" commit -q -a -m "after the release"
first=$(git -C "$repo" rev-parse HEAD~2)
sums=$(git -C "$repo" rev-parse HEAD~1)
after=$(git -C "$repo" rev-parse HEAD)
git clone -q --depth 1 "file://$repo" "$tmp/shallow"
git -C "$tmp/shallow" checkout -q HEAD
other=$tmp/other
mkdir "$other"
echo "other bytes" >"$other/plumbline.deb"
(cd "$other" && sha256sum plumbline.deb >SHA256SUMS)

# check CHECKOUT COMMIT OUT STATUS LINE: check-release-sums at COMMIT of
# CHECKOUT on OUT exits with STATUS and prints LINE.
check() {
  git -C "$1" checkout -q "$2"
  status=0
  got=$(bash "$1/tools/check-release-sums" "$3" 2>&1) || status=$?
  [ "$status" = "$4" ] || fail "at $2 on $3: status $status, not $4: $got"
  case $got in *"$5"*) ;; *) fail "at $2 on $3: no '$5' in: $got" ;; esac
}
check "$repo" "$sums" "$tmp/out" 0 "is the release whose sums HEAD commits"
check "$repo" "$sums" "$other" 1 "the release built differs from the one whose sums HEAD commits"
check "$repo" "$after" "$other" 0 "HEAD commits no release's sums; nothing compared"
check "$repo" "$first" "$other" 0 "HEAD's parent is not in this clone"
check "$tmp/shallow" HEAD "$other" 0 "HEAD's parent is not in this clone"
git -C "$repo" tag "v$version" "$sums"
check "$repo" "v$version" "$tmp/out" 0 "is the release of v$version"
check "$repo" "v$version" "$other" 1 "the release built differs from the one whose sums v$version commits"
echo "the release's sums are compared on its two commits, and only there"
