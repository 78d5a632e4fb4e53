#!/bin/sh
# tests/links_test.sh BINARY...: each of the command's binaries neither needs
# nor holds a regular expression engine. The hand matchers are the patterns'
# compiled form; RE2 (and the abseil it is built on) serve only the tests and
# fuzzers, which hold the matchers to it.
set -eu
for binary in "$@"; do
  needed=$(readelf -d "$binary" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
  if printf '%s\n' "$needed" | grep -Eq 're2|absl'; then
    echo "FAIL: $binary needs $(printf '%s\n' "$needed" | grep -E 're2|absl' | tr '\n' ' ')"
    exit 1
  fi
  # RE2's C++ names are in the namespace re2, mangled as 3re2; abseil's as 4absl.
  if nm "$binary" | grep -Eq '3re2|4absl'; then
    echo "FAIL: $binary holds code of RE2 or abseil"
    exit 1
  fi
done
