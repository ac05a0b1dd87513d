#!/usr/bin/env bash
# What a one-line conversion costs beside the floor program (floor.c): the
# same reads and writes, the temporary file and its rename included, and
# nothing else. In one hyperfine run: the dialogue with its keys piped
# (margin and colours as offered, then "N"), beside the floor as a dialogue
# run (the settings read and written back); and the command mode
# (kalvisto -q), beside the floor as a command, once the program has it.
# Then, where strace is installed, the host calls of one piped run.
#
# With BEFORE set to the output folder of another build, that build's piped
# run is timed in the same run as well. The runs take place in a new folder
# under WORK_IN (default /tmp); on a tmpfs such as /dev/shm the flushes of
# the new files to the disk cost nothing and the figures show the work alone.
#
#   bench/start/run.sh [build-dir]      (default: build-release, as scripts/kalvisto makes it)
#   RUNS=500 BEFORE=old/build-release/out WORK_IN=/dev/shm bench/start/run.sh build-release
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "${1:-$root/build-release}" && pwd)
out=$build/out
runs=${RUNS:-300}

command -v hyperfine >/dev/null || { echo "missing: hyperfine" >&2; exit 1; }
[ -x "$out/kalvisto" ] || { echo "no program in $out (build first, e.g. scripts/kalvisto --version)" >&2; exit 1; }
type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt" 2>/dev/null || true)
[ "$type" = Release ] || echo "note: $build is a ${type:-unknown} build; the figures are meant for Release" >&2

work=$(mktemp -d "${WORK_IN:-/tmp}/kvstartXXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
# The floor and the timer in turns as the build made them, or made here
# as a Release build makes C.
floor=$build/bench/start/floor
if [ ! -x "$floor" ]; then
  floor=$work/floor
  cc -O3 -DNDEBUG -Wall -Wextra -o "$floor" "$here/floor.c"
fi
in_turns=$build/bench/start/in_turns
if [ ! -x "$in_turns" ]; then
  in_turns=$work/in_turns
  cc -O2 -Wall -Wextra -o "$in_turns" "$here/in_turns.c"
fi
printf 'Eine Zeile\r\n' > one.txt
printf '\r\r\rN' > keys
export PATH="$out:$PATH"

# Each must convert; the first runs also leave the settings file, so every
# timed dialogue reads one and writes it back.
check() {  # what, target, command...
  local what=$1 target=$2
  shift 2
  rm -f "$target"
  "$@" > /dev/null || { echo "$what ended with $?" >&2; exit 1; }
  [ -s "$target" ] || { echo "$what wrote no $target" >&2; exit 1; }
}
check 'the dialogue' ONE.COM sh -c 'kalvisto one.txt one < keys'
check 'the floor' ONE.COM "$floor" -d "$out" one.txt ONE.COM
[ -s KALVISTO.CFG ] || { echo "the dialogue left no KALVISTO.CFG" >&2; exit 1; }

# The command mode, once the program knows -q: it runs without keys and
# writes the target it is given.
commands=()
turns=(-i keys 'kalvisto (keys piped)' "$out/kalvisto" one.txt one -- -i /dev/null 'floor (dialogue)' "$floor" -d "$out" one.txt ONE.COM)
if (rm -f ONE.COM one.com; kalvisto -q one.txt -o one.com < /dev/null > /dev/null 2>&1) && [ -s ONE.COM -o -s one.com ]; then
  commands=(-n 'kalvisto -q' 'kalvisto -q one.txt -o one.com > /dev/null'
            -n 'floor (command)' "$floor $out one.txt one.com > /dev/null")
  turns+=(-- -i /dev/null 'kalvisto -q' "$out/kalvisto" -q one.txt -o one.com -- -i /dev/null 'floor (command)' "$floor" "$out" one.txt one.com)
else
  echo "note: the program has no command mode (-q) yet; its line is left out" >&2
fi

if [ -n "${BEFORE:-}" ]; then
  before=$(cd "$BEFORE" && pwd)
  [ -x "$before/kalvisto" ] || { echo "no program in $before" >&2; exit 1; }
  check 'the build before' ONE.COM sh -c "PATH='$before:$PATH' '$before/kalvisto' one.txt one < keys"
  commands+=(-n 'before (keys piped)' "PATH='$before:$PATH' '$before/kalvisto' one.txt one < keys > /dev/null")
  # Started directly, it finds its companions in its own folder.
  turns+=(-- -i keys 'before (keys piped)' "$before/kalvisto" one.txt one)
fi

hyperfine --warmup 20 --runs "$runs" --export-csv times.csv \
  --prepare 'rm -f ONE.COM one.com' \
  -n 'kalvisto (keys piped)' 'kalvisto one.txt one < keys > /dev/null' \
  -n 'floor (dialogue)' "$floor -d $out one.txt ONE.COM > /dev/null" \
  "${commands[@]}"

# command,mean,stddev,median,... -> the median of one command, in seconds:
# on a busy machine a few runs take many times the others, and the median
# does not follow them as the mean does.
median_of() { awk -F, -v n="$1" '$1 == n { print $4 }' times.csv; }
ratio() {  # what, command, floor
  awk -v what="$1" -v k="$(median_of "$2")" -v f="$(median_of "$3")" 'BEGIN {
    printf "%s: median %.2f ms, the floor %.2f ms: %.2f times the floor (target: at most 1.5)\n", what, k * 1000, f * 1000, k / f }'
}
ratio 'one-line run, keys piped' 'kalvisto (keys piped)' 'floor (dialogue)'
[ -z "$(median_of 'kalvisto -q')" ] || ratio 'one-line run, command mode' 'kalvisto -q' 'floor (command)'
[ -z "$(median_of 'before (keys piped)')" ] || ratio 'the build before, keys piped' 'before (keys piped)' 'floor (dialogue)'

# The same in turns: a run of each command, then the next run of each, each
# started without a shell, so that a load that changes while the figures
# are taken slows each alike. The medians of the wall times, and of the CPU
# times as the kernel counts them.
"$in_turns" "$runs" -r ONE.COM -r one.com "${turns[@]}" > turns.txt
in_turns_ratio() {  # what, command, floor
  awk -F'\t' -v what="$1" -v k="$2" -v f="$3" '
    { wall[$1] = $2; cpu[$1] = $3 }
    END { printf "%s, in turns: median %.2f ms, the floor %.2f ms: %.2f times the floor (CPU %.2f times)\n",
          what, wall[k], wall[f], wall[k] / wall[f], cpu[k] / cpu[f] }' turns.txt
}
in_turns_ratio 'one-line run, keys piped' 'kalvisto (keys piped)' 'floor (dialogue)'
grep -q '^kalvisto -q' turns.txt && in_turns_ratio 'one-line run, command mode' 'kalvisto -q' 'floor (command)'
grep -q '^before' turns.txt && in_turns_ratio 'the build before, keys piped' 'before (keys piped)' 'floor (dialogue)'

# What one piped run asks of the host, and what the floor asks; and a run
# that writes over the pager file of the run before (its overwrite question
# answered J), which holds the target against the program's own files.
if command -v strace >/dev/null; then
  calls() {  # command...: newfstatat calls, folders opened, all file and stat calls
    strace -f -qq -e trace=%file,%stat -o trace.txt "$@" > /dev/null
    printf '%s newfstatat, %s folders read, %s file and stat calls in all' \
      "$(grep -c 'newfstatat(' trace.txt)" "$(grep -c 'O_DIRECTORY' trace.txt)" "$(grep -vc '^+++' trace.txt)"
  }
  rm -f ONE.COM
  echo "host calls, keys piped:   $(calls kalvisto one.txt one < keys)"
  printf '\r\r\rJN' > keys-over
  echo "host calls, writing over: $(calls kalvisto one.txt one < keys-over)"
  rm -f ONE.COM
  echo "host calls, the floor:    $(calls "$floor" -d "$out" one.txt ONE.COM)"
fi
