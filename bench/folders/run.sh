#!/usr/bin/env bash
# Big folders: a one-line conversion and the file browser (F1 at the file
# name question) in a folder of 20,000 long names, each timed by hyperfine
# in one run beside the same in an empty folder. A third command in the
# conversion's run lists the big folder with ls -f, which reads it once and
# sorts nothing: what reading that many names costs the host at least.
#
# With BEFORE set to the output folder of another build, the conversion in
# the empty folder also runs with that build in one hyperfine run: the CPU
# a start costs, before and after.
#
#   bench/folders/run.sh [build-out-dir]      (default: build/out)
#   FILES=20000 RUNS=20 WARMUP=2 BEFORE=old-build/out bench/folders/run.sh
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
. "$here/../common.sh"
out_folder "${1:-}"
files=${FILES:-20000}
runs=${RUNS:-20}
warmup=${WARMUP:-2}

need_tools hyperfine awk
need_program "$out"

enter_work kvfolders
mkdir empty big
# Long names as a Downloads folder has them: none is a valid 8.3 name, all
# share one base, so every one has an alias (FILE_W~1 ... FI~20000).
(cd big && seq -f 'file_with_long_name_%.0f' 1 "$files" | xargs touch)
for d in empty big; do printf 'Eine Zeile\r\n' > "$d/one.txt"; done
printf '\r\r\r' > keys    # margin, text colour, status colour as offered
printf '\033OP' > f1      # F1 at the file name question; the end of the keys is Escape
export PATH="$out:$PATH"
echo "big folder: $(ls -f big | wc -l) entries (with . and ..)"

report() {  # json file, name of the figure, name of its peer[, target]
  read -r fw fu fs < <(means_of "$1" "$2")
  read -r pw pu ps < <(means_of "$1" "$3")
  awk -v fw="$fw" -v fu="$fu" -v fs="$fs" -v pw="$pw" -v pu="$pu" -v ps="$ps" -v f="$2" -v p="$3" -v t="${4:-}" 'BEGIN {
    printf "%s: %.1f ms wall, %.1f ms CPU\n", f, fw * 1000, (fu + fs) * 1000
    printf "%s: %.1f ms wall, %.1f ms CPU\n", p, pw * 1000, (pu + ps) * 1000
    target = t == "" ? "" : sprintf(" (target: at most %s)", t)
    printf "ratio: %.2f wall%s, %.2f CPU\n", fw / pw, target, (fu + fs) / (pu + ps) }'
}

hyperfine --warmup "$warmup" --runs "$runs" --export-json convert.json \
  --prepare 'rm -f empty/ONE.COM big/ONE.COM' \
  -n 'conversion, empty folder' "cd empty && kalvisto one.txt one.com < ../keys > /dev/null" \
  -n 'conversion, big folder' "cd big && kalvisto one.txt one.com < ../keys > /dev/null" \
  -n 'ls -f big folder' "ls -f big > /dev/null"
report convert.json 'conversion, big folder' 'conversion, empty folder' 1.5
read -r lw lu ls_ < <(means_of convert.json 'ls -f big folder')
awk -v w="$lw" -v u="$lu" -v s="$ls_" 'BEGIN { printf "reading the big folder (ls -f): %.1f ms wall, %.1f ms CPU\n", w * 1000, (u + s) * 1000 }'

hyperfine --warmup "$warmup" --runs "$runs" --export-json browser.json -i \
  -n 'F1, empty folder' "cd empty && kalvisto < ../f1 > /dev/null" \
  -n 'F1, big folder' "cd big && kalvisto < ../f1 > /dev/null"
report browser.json 'F1, big folder' 'F1, empty folder' 2

if [ -n "${BEFORE:-}" ]; then
  before=$(cd "$BEFORE" && pwd)
  hyperfine --warmup "$warmup" --runs "$runs" --export-json start.json \
    --prepare 'rm -f empty/ONE.COM' \
    -n 'conversion, empty folder, before' "cd empty && PATH='$before:$PATH' kalvisto one.txt one.com < ../keys > /dev/null" \
    -n 'conversion, empty folder' "cd empty && kalvisto one.txt one.com < ../keys > /dev/null"
  report start.json 'conversion, empty folder' 'conversion, empty folder, before'
fi

# How often one conversion reads a folder: the directories it opens.
if command -v strace >/dev/null; then
  for d in empty big; do
    rm -f "$d/ONE.COM"
    (cd "$d" && strace -f -e trace=openat -o ../opens.txt kalvisto one.txt one.com < ../keys > /dev/null)
    echo "conversion in the $d folder: $(grep -c O_DIRECTORY opens.txt) folder readings," \
         "$(grep O_DIRECTORY opens.txt | grep -c "\"$work/$d\"") of its own folder"
  done
fi
