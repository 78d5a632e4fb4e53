#!/bin/sh
# tests/no_test_code_test.sh BINARY...: each of the command's binaries holds
# its own entry points and none of those that only the tests, fuzzers and
# benchmarks call (tests/support/convenience.h), nor the hash set of strings
# they keep the completed milestones in.
set -eu
for binary in "$@"; do
  names=$(nm -C "$binary")
  # A binary without its symbols would pass whatever it held.
  if ! printf '%s\n' "$names" | grep -q 'plumbline::verify(.*std::span'; then
    echo "FAIL: $binary has no symbol plumbline::verify: stripped?"
    exit 1
  fi
  held=$(printf '%s\n' "$names" | grep -E \
    'plumbline::(parseRoadmap|parseRequirements|matchRequirementRow|milestoneVersions|normalizeStatus|driftLine|addAndSeal)\(|plumbline::judgeRow\(.*unordered_set|plumbline::verify\(std::basic_string_view<char, std::char_traits<char> >, std::basic_string_view<char, std::char_traits<char> >\)|unordered_set<std::__cxx11::basic_string|_Hashtable<std::__cxx11::basic_string' ||
    true)
  if [ -n "$held" ]; then
    echo "FAIL: $binary holds code that only tests call:"
    printf '%s\n' "$held"
    exit 1
  fi
done
