#!/bin/sh
# commit_under_test.sh SOURCE_DIR: prints the commit that the tests which
# clone SOURCE_DIR test: HEAD with the uncommitted changes to tracked files
# (git stash create), untracked files left out; HEAD itself where no tracked
# file's content differs from it.
#
# git stash create exits 1 without a word when a tracked file's stat data
# differs from the index but its content does not (after touch, cp -a or an
# editor that writes a file unchanged), so the index is refreshed first. That
# is done in a copy of the index: the checkout's own index is never written,
# so nothing changes there, and the tests that run this side by side, or a
# git command of the developer's, never meet its lock.
set -eu
source=$1
index=$(git -C "$source" rev-parse --path-format=absolute --git-path index)
tmp=$(mktemp -d "${TMPDIR:-/tmp}/plumbline-$$-XXXXXX")
trap 'rm -rf "$tmp"' EXIT
cp "$index" "$tmp/index"
export GIT_INDEX_FILE="$tmp/index"
git -C "$source" update-index -q --refresh >/dev/null
commit=$(git -C "$source" -c user.name=test -c user.email=test@example.com stash create)
[ -n "$commit" ] || commit=$(git -C "$source" rev-parse HEAD)
echo "$commit"
