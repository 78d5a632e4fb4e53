#!/bin/sh
# clean_tree_test.sh SOURCE_DIR: commit_under_test.sh, which gives the tests
# that clone the source tree (the reproducible release, the pre-commit hook)
# their commit, gives HEAD in a clean checkout however its files' stat data
# changed: checked out afresh, after touch of a tracked file, and copied with
# cp -a; it leaves the checkout's index as it was; and with a tracked file
# changed it gives a commit that holds the change and no untracked file.
# Exits with 77 (skipped) where git is missing.
set -eu
source=$1
here=$(dirname "$0")
. "$here/package_lib.sh"
need git cmp
tmp=$(mktemp -d "${TMPDIR:-/tmp}/plumbline-$$-XXXXXX")
trap 'rm -rf "$tmp"' EXIT

under_test() { sh "$here/commit_under_test.sh" "$1"; }

# expect_head CHECKOUT WHAT: the commit is HEAD and the index was not written.
expect_head() {
  index=$(git -C "$1" rev-parse --path-format=absolute --git-path index)
  cp "$index" "$tmp/index-before"
  got=$(under_test "$1") || fail "$2: commit_under_test.sh failed"
  want=$(git -C "$1" rev-parse HEAD)
  [ "$got" = "$want" ] || fail "$2: commit $got, not HEAD $want"
  cmp -s "$index" "$tmp/index-before" || fail "$2: the checkout's index was written"
  echo "$2: HEAD"
}

git clone -q "$source" "$tmp/fresh"
expect_head "$tmp/fresh" "a fresh checkout"

file=$(git -C "$tmp/fresh" ls-files | head -n 1)
sleep 1 # a later time stamp than the index's, whatever the file system's resolution
touch "$tmp/fresh/$file"
git -C "$tmp/fresh" diff-index --quiet HEAD -- ||
  echo "(git diff-index sees $file changed: its stat data differs from the index)"
expect_head "$tmp/fresh" "after touch $file"

cp -a "$tmp/fresh" "$tmp/copy"
expect_head "$tmp/copy" "a copy made with cp -a"

printf 'changed\n' >"$tmp/copy/$file"
printf 'untracked\n' >"$tmp/copy/untracked-file"
commit=$(under_test "$tmp/copy")
[ "$commit" != "$(git -C "$tmp/copy" rev-parse HEAD)" ] || fail "a changed file: HEAD"
[ "$(git -C "$tmp/copy" show "$commit:$file")" = changed ] ||
  fail "a changed file: $commit does not hold the change to $file"
! git -C "$tmp/copy" cat-file -e "$commit:untracked-file" 2>/dev/null ||
  fail "a changed file: $commit holds an untracked file"
echo "a changed file: a commit that holds the change and no untracked file"
