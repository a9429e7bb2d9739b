#!/bin/bash
# Both programs as a script meets them: output that cannot be written (a
# full disk, a closed descriptor) is a failure with a message, never status
# 0, and a usage error is status 2 with the program's name and usage.
#
#   output_status_test.sh VARNO VARNO_KIT SCRIPT_DATA_DIR
set -u
varno=$1
kit=$2
data=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'some text to compress\n' >"$work/plain.txt"
mkdir "$work/dir"
# A script with a zero byte: scramble warns about it on standard error.
printf '[setup]\nTitle=x\0y\n' >"$work/zero.inf"
# A script whose dump is far larger than any stream buffer, so the write
# that fails comes long before the end: the accepted one with 4000 more
# files.
for ((i = 0; i < 4000; ++i)); do
  printf '0,R,0,,FILE%04d.EXE,"Program number %d",,,10\n' "$i" "$i"
done >"$work/apps.txt"
sed "/^\[apps\]/r $work/apps.txt" "$data/traps.inf" >"$work/large.inf"
fail=0

# run STATUS STDOUT STDERR MESSAGE COMMAND...: the command with standard
# output and error sent where STDOUT and STDERR say ("full": /dev/full,
# "closed", "file"); it must end with STATUS and say MESSAGE on standard
# error ("" when anything goes).
run() {
  local want=$1 out=$2 err=$3 message=$4 got
  shift 4
  local errFile=$work/err
  [[ $err == full ]] && errFile=/dev/full
  case $out in
    full) "$@" >/dev/full 2>"$errFile" ;;
    closed) "$@" >&- 2>"$errFile" ;;
    *) "$@" >"$work/out" 2>"$errFile" ;;
  esac
  got=$?
  if [[ $got != "$want" ]]; then
    echo "FAIL: '$*' (stdout $out, stderr $err): status $got, expected $want"
    [[ $err == full ]] || sed 's/^/  /' "$work/err"
    fail=1
  elif [[ -n $message ]] && ! grep -qF -- "$message" "$work/err"; then
    echo "FAIL: '$*' (stdout $out): standard error lacks '$message':"; sed 's/^/  /' "$work/err"
    fail=1
  fi
}

full="cannot write standard output: No space left on device"
# Everything that prints on standard output, with nowhere to put it.
run 1 full file "varno: $full" "$varno" --help
run 1 full file "varno: $full" "$varno" -V
run 1 closed file "varno: cannot write standard output: Bad file descriptor" "$varno" --version
run 1 full file "varno-kit: $full" "$kit" --help
run 1 full file "varno-kit: $full" "$kit" --version
run 1 full file "varno-kit: $full" "$kit" help dump
run 1 full file "varno-kit: $full" "$kit" dump --help
run 1 full file "varno-kit: $full" "$kit" dump "$data/traps.inf"
run 1 full file "varno-kit: $full" "$kit" dump "$work/large.inf"
run 1 closed file "varno-kit: cannot write standard output: Bad file descriptor" "$kit" dump "$work/large.inf"
run 1 full file "varno-kit: $full" "$kit" check "$data/traps.inf"
run 1 full file "varno-kit: $full" "$kit" compress "$work/plain.txt"
run 1 closed file "varno-kit: cannot write standard output" "$kit" expand "$work/plain.tx\$" "$work/back.txt"
# A warning that cannot be told.
run 1 file full "" "$kit" scramble "$work/zero.inf" "$work/s.inf"
# A failure keeps its own status when the output fails too.
run 1 full file "varno-kit: $full" "$kit" dump "$data/zero.inf"
run 2 full file "" "$kit" dump "$work/none.inf"
# A closed standard error lends its number to no file opened later: the
# log of a run that finds no script holds its own lines, not the message.
HOME=$work/home XDG_DATA_HOME=$work/data XDG_STATE_HOME=$work/state \
  "$varno" --frontend silent --source "$work/dir" --log "$work/closed.log" 2>&-
if ! grep -q 'VEVEDA2.INF' "$work/closed.log" || grep -qv '^[0-9]\{4\}-' "$work/closed.log"; then
  echo "FAIL: a message for the closed standard error went into the log:"
  sed 's/^/  /' "$work/closed.log"
  fail=1
fi
# Written output still ends with success.
run 0 file file "" "$kit" dump "$data/traps.inf"
run 0 file file "" "$kit" dump "$work/large.inf"
(($(wc -c <"$work/out") > 65536)) || { echo "FAIL: the large dump is not larger than 64 KiB"; fail=1; }

# Usage errors: status 2, the program's name, and what to do.
run 2 file file "varno: unknown option '--bogus'" "$varno" --bogus
run 2 file file "Try 'varno --help'." "$varno" --frontend
# Every command the kit lists, given nothing to work on.
commands=$("$kit" --help | sed -n '/^Commands:/,/^$/s/^  varno-kit \([a-z]*\) .*/\1/p')
[[ $commands == *compress*image* ]] || { echo "FAIL: no commands in varno-kit --help"; fail=1; }
for command in $commands; do
  run 2 file file "varno-kit $command: " "$kit" "$command"
  grep -q "^Usage: varno-kit $command " "$work/err" || { echo "FAIL: '$command' prints no usage line"; fail=1; }
done
run 2 file file "varno-kit dump: one name too many: 'b'" "$kit" dump a b
run 2 file file "varno-kit check: --media needs a value" "$kit" check a --media
run 2 file file "varno-kit image: --size takes 160" "$kit" image --size 100
run 2 file file "varno-kit image: --size takes 160" "$kit" image "$work/dir" "$work/x.img" --size 100
run 2 file file "varno-kit image: --size takes 160" "$kit" image "$work/dir" "$work/x.img" --size 99999999999
[[ -e $work/x.img ]] && { echo "FAIL: a refused size wrote an image"; fail=1; }
exit $fail
