#!/bin/sh
# varno-kit dump, check, scramble and unscramble on the fixture scripts.
set -u
kit=$1
data=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
expect() {  # expect CODE DESCRIPTION COMMAND...
  want=$1; what=$2; shift 2
  "$@" >"$work/out" 2>"$work/err"
  got=$?
  if [ "$got" != "$want" ]; then
    echo "FAIL: $what: exit $got, expected $want"; cat "$work/out" "$work/err"; fail=1
  fi
}

expect 0 "dump of an accepted script" "$kit" dump "$data/traps.inf"
cmp -s "$work/out" "$data/traps.json" || { echo "FAIL: dump output differs"; fail=1; }
expect 1 "dump of a rejected script" "$kit" dump "$data/zero.inf"
grep -q '"accepted": false' "$work/out" || { echo "FAIL: rejected dump"; fail=1; }
expect 2 "dump of a missing file" "$kit" dump "$work/none.inf"
expect 2 "dump of a directory" "$kit" dump "$work"
expect 2 "check of a directory" "$kit" check "$work"

expect 0 "scramble" "$kit" scramble "$data/traps.inf" "$work/s.inf"
expect 0 "dump of the scrambled script" "$kit" dump "$work/s.inf"
cmp -s "$work/out" "$data/traps.json" || { echo "FAIL: scrambled dump differs"; fail=1; }
expect 1 "scramble of a scrambled script" "$kit" scramble "$work/s.inf" "$work/x"
expect 0 "unscramble" "$kit" unscramble "$work/s.inf" "$work/back.inf"
cmp -s "$work/back.inf" "$data/traps.inf" || { echo "FAIL: round trip differs"; fail=1; }
expect 1 "unscramble of a plain script" "$kit" unscramble "$data/traps.inf" "$work/x"

expect 0 "check of an accepted script" "$kit" check "$data/traps.inf"
grep -q "traps.inf:9: warning: '\[Disks\]' is not a header" "$work/out" || { echo "FAIL: check output"; cat "$work/out"; fail=1; }
grep -q "traps.inf:40: warning: the last line has no line end and is lost" "$work/out" || { echo "FAIL: lost line"; fail=1; }
expect 1 "check of a rejected script" "$kit" check "$data/zero.inf"
# check.inf holds one of each trap that check warns about, and misses a
# [setup] value; check.out is what check must say about it.
expect 1 "check of every warning" "$kit" check "$data/check.inf"
sed "s|^$data/||" "$work/out" | cmp -s - "$data/check.out" || {
  echo "FAIL: check warnings differ"; sed "s|^$data/||" "$work/out" | diff "$data/check.out" -; fail=1; }
mkdir -p "$work/media/BIN"
: >"$work/media/demo.exe"
expect 0 "check with media" "$kit" check "$data/traps.inf" --media "$work/media"
grep -q "source file 'bin\\\\TOOL.EX\$' is missing" "$work/out" || { echo "FAIL: media check"; cat "$work/out"; fail=1; }
if grep -q "DEMO.EXE' is missing" "$work/out"; then echo "FAIL: found file reported missing"; fail=1; fi
exit $fail
