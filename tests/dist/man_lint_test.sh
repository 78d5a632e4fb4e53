#!/bin/sh
# man_lint_test.sh PAGE: mandoc's lint finds nothing to say about PAGE.
# Exits with 77 (skipped) where mandoc is not installed.
command -v mandoc >/dev/null 2>&1 || { echo "SKIP: mandoc is not installed"; exit 77; }
out=$(mandoc -T lint -W style "$1" 2>&1)
status=$?
[ "$status" -eq 0 ] && [ -z "$out" ] && exit 0
printf 'FAIL: mandoc -T lint (status %s):\n%s\n' "$status" "$out"
exit 1
