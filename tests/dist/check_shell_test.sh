#!/bin/sh
# shellcheck disable=SC2016  # the scripts it writes hold expansions of their own
# tools/check-shell finds every shell script of a repository, by its name
# (.sh) or by its #! line, whether git tracks it yet or not, and fails on a
# finding in any of them; it passes a repository whose scripts are clean and
# leaves files of other languages alone.
# Usage: check_shell_test.sh SOURCE_DIR.
set -eu
source_dir=$1
command -v shellcheck >/dev/null 2>&1 || { echo "SKIP: no shellcheck"; exit 77; }
command -v git >/dev/null 2>&1 || { echo "SKIP: no git"; exit 77; }
tmp=$(mktemp -d "${TMPDIR:-/tmp}/plumbline-$$-XXXXXX")
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

repo=$tmp/repo
mkdir -p "$repo/tools" "$repo/lib"
git init -q "$repo"
printf '#!/bin/sh\necho "$1"\n' >"$repo/tools/clean"
printf '# shellcheck shell=sh\necho "$1"\n' >"$repo/lib/clean.sh"
# Unquoted words a shell would split, in a language that does not.
printf '#!/usr/bin/env python3\nimport sys\nprint(sys.argv)  # echo $1\n' >"$repo/tools/not-shell"
printf 'echo $1\n' >"$repo/notes.txt"
git -C "$repo" add .
out=$(bash "$source_dir/tools/check-shell" "$repo" 2>&1) || fail "a clean repository fails: $out"
case $out in
*"2 shell scripts clean"*) ;;
*) fail "not the two scripts of a clean repository: $out" ;;
esac

# A finding (SC2086) in each kind of script, tracked or not yet.
for script in 'tools/by-shebang:#!/bin/bash' 'tools/by-env:#!/usr/bin/env dash' \
  'lib/by-name.sh:# shellcheck shell=sh' 'tools/untracked:#!/bin/sh'; do
  name=${script%%:*}
  printf '%s\necho $1\n' "${script#*:}" >"$repo/$name"
  case $name in tools/untracked) ;; *) git -C "$repo" add "$name" ;; esac
  if out=$(bash "$source_dir/tools/check-shell" "$repo" 2>&1); then
    fail "a finding in $name passes: $out"
  fi
  case $out in
  *"In $name line 2"*SC2086*) ;;
  *) fail "the finding in $name is not named: $out" ;;
  esac
  git -C "$repo" rm -q --cached "$name" 2>/dev/null || :
  rm -f "$repo/$name"
done
echo "check-shell finds scripts by name and by #!, tracked or not, and fails on a finding"
