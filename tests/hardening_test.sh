#!/bin/sh
# tests/hardening_test.sh BINARY OBJDUMP [LINK]: the command's binary, read as
# an ELF file, is hardened as Debian hardens its programs:
#
#   - position-independent: type DYN, marked PIE (FLAGS_1), so that the
#     kernel loads it at an address of its own choosing;
#   - its relocated data made read-only after start-up (GNU_RELRO), every
#     symbol bound before main (BIND_NOW);
#   - no segment both writable and executable, and the read-only data
#     (.rodata) in no executable segment: no byte of data can be run;
#   - a stack that is not executable (GNU_STACK without E);
#   - the command's own functions (those of its namespace, and main) guarded
#     by stack canaries: some of them call __stack_chk_fail.
#
# readelf reads the ELF of any architecture; OBJDUMP, which disassembles, is
# the binutils of the binary's own (CMake's CMAKE_OBJDUMP). LINK is "static"
# where the toolchain links no static-pie and the command is linked -static
# at a fixed address instead: the rest is checked, and the test is then
# skipped (77) rather than passed.
set -eu
binary=$1 objdump=$2 link=${3:-pie}
failed=0
fail() {
  echo "FAIL: $*"
  failed=1
}

header=$(readelf -hW "$binary")
dynamic=$(readelf -dW "$binary")
segments=$(readelf -lW "$binary")
sections=$(readelf -SW "$binary")

type=$(printf '%s\n' "$header" | sed -n 's/^ *Type: *\([A-Z]*\).*/\1/p')
if [ "$link" = static ]; then
  echo "linked -static (the toolchain links no static-pie): type $type, not position-independent"
else
  [ "$type" = DYN ] || fail "the binary's type is $type, not DYN: it is not position-independent"
  printf '%s\n' "$dynamic" | grep -E '\(FLAGS_1\).* PIE( |$)' >/dev/null ||
    fail "FLAGS_1 does not mark the binary PIE: $(printf '%s\n' "$dynamic" | grep FLAGS || echo none)"
  printf '%s\n' "$dynamic" | grep -E '\(BIND_NOW\)|\(FLAGS\).* BIND_NOW|\(FLAGS_1\).* NOW( |$)' >/dev/null ||
    fail "the binary is not bound at start-up (no BIND_NOW): $(printf '%s\n' "$dynamic" | grep FLAGS || echo no flags)"
fi

# The program headers' table, one line a segment: its type, then its flags
# (R, W, E), its address and its size in memory. readelf writes the flags
# as letters and spaces ("R E") between the size and the alignment.
table=$(printf '%s\n' "$segments" | awk '
  /^ +[A-Z_]+ +0x/ {
    flags = ""
    for (i = 7; i < NF; i++) flags = flags $i
    print $1, (flags == "" ? "-" : flags), $3, $6
  }')
printf '%s\n' "$table" | grep -q '^GNU_RELRO ' ||
  fail "no GNU_RELRO segment: the relocated data stays writable"
printf '%s\n' "$table" | awk '$2 ~ /W/ && $2 ~ /E/ { found = 1 } END { exit !found }' &&
  fail "a segment is both writable and executable: $(printf '%s\n' "$table" | awk '$2 ~ /W/ && $2 ~ /E/')"
stack=$(printf '%s\n' "$table" | awk '$1 == "GNU_STACK" { print $2 }')
case $stack in
  "") fail "no GNU_STACK segment: the kernel may make the stack executable" ;;
  *E*) fail "the stack is executable (GNU_STACK $stack)" ;;
esac

# .rodata's address and size, and whether they meet an executable LOAD
# segment's: the data in a mapping that can be run.
rodata=$(printf '%s\n' "$sections" | awk '{ sub(/^ *\[ *[0-9]+\] */, "") } $1 == ".rodata" { print $3, $5 }')
if [ -z "$rodata" ]; then
  fail "no .rodata section"
else
  overlap=$(printf '%s\n%s\n' "$rodata" "$table" | awk '
    # Hexadecimal to a number: awk reads only decimal.
    function hex(s,    n, i) {
      sub(/^0x/, "", s)
      n = 0
      for (i = 1; i <= length(s); i++) n = n * 16 + index("0123456789abcdef", substr(s, i, 1)) - 1
      return n
    }
    NR == 1 { start = hex($1); end = start + hex($2); next }
    $1 == "LOAD" && $2 ~ /E/ {
      from = hex($3); to = from + hex($4)
      if (start < to && from < end) print $3, "(" $2 ")"
    }')
  [ -z "$overlap" ] || fail ".rodata lies in the executable segment at $overlap"
fi

# The command's own functions: main and those of the namespace plumbline
# (mangled _ZN9plumbline, or _ZNK9plumbline for a const member), cold parts
# counted with their function. Those that call __stack_chk_fail (on i386 and
# other 32-bit targets position-independent code calls
# __stack_chk_fail_local).
guarded=$("$objdump" -d --no-show-raw-insn "$binary" | awk '
  /^[0-9a-f]+ <[^>]+>:$/ {
    name = $2
    gsub(/^<|>:$/, "", name)
    sub(/\.cold(\.[0-9]+)?$/, "", name)
    own = name == "main" || name ~ /^_ZN9plumbline/ || name ~ /^_ZNK9plumbline/
    if (own) functions[name] = 1
    next
  }
  own && /<__stack_chk_fail(_local)?(@plt)?>/ { guarded[name] = 1 }
  END {
    n = 0; g = 0
    for (f in functions) n++
    for (f in guarded) g++
    print g, n
  }')
functions=${guarded#* } guarded=${guarded% *}
if [ "$functions" -eq 0 ]; then
  fail "$objdump finds none of the command's functions (no symbols?)"
elif [ "$guarded" -eq 0 ]; then
  fail "none of the command's $functions functions calls __stack_chk_fail: no stack canaries"
fi

[ "$failed" -eq 0 ] || exit 1
echo "type $type, $(printf '%s\n' "$table" | grep -c '^LOAD ') LOAD segments" \
  "($(printf '%s\n' "$table" | awk '$1 == "LOAD" { printf "%s%s", sep, $2; sep = " " }')), GNU_RELRO," \
  "BIND_NOW, GNU_STACK $stack; $guarded of the command's $functions functions guarded by stack canaries"
[ "$link" != static ] || exit 77
