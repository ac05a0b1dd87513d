#!/usr/bin/env bash
# A command over many texts: 1,000 small texts converted by one
# "kalvisto -q -d" call, timed by hyperfine in one run beside a shell loop
# that only copies the same files with cp, one process a file, as a
# Makefile or a loop over the texts would start the program.
#
#   bench/command/run.sh [build-out-dir]      (default: build/out)
#   FILES=1000 RUNS=20 WARMUP=2 bench/command/run.sh
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
. "$here/../common.sh"
out_folder "${1:-}"
files=${FILES:-1000}
runs=${RUNS:-20}
warmup=${WARMUP:-2}

need_tools hyperfine awk
need_program "$out"

enter_work kvcommand
mkdir texte pager kopien
# Small texts of 5 to 40 lines, names that are valid 8.3 names, no two alike.
awk -v n="$files" 'BEGIN {
  srand(27)
  for (i = 1; i <= n; i++) {
    f = sprintf("texte/t%05d.txt", i)
    lines = 5 + int(rand() * 36)
    for (l = 1; l <= lines; l++) printf "Zeile %d von Text %d:\tein wenig Text, wie ein Brief ihn hat.\r\n", l, i > f
    close(f)
  }
}'
export PATH="$out:$PATH"
echo "texts: $(ls texte | wc -l), $(du -sh texte | cut -f1)"

hyperfine --warmup "$warmup" --runs "$runs" --export-json command.json \
  --prepare 'rm -f pager/*' --prepare 'rm -f kopien/*' \
  -n "kalvisto -q -d ($files texts)" "kalvisto -q -d pager texte/*.txt" \
  -n "cp loop ($files texts)" 'for f in texte/*.txt; do cp "$f" kopien/; done'

read -r kw ku ks < <(means_of command.json "kalvisto -q -d ($files texts)")
read -r cw cu cs < <(means_of command.json "cp loop ($files texts)")
[ "$(ls pager | wc -l)" -eq "$files" ] || { echo "not every text was converted" >&2; exit 1; }
awk -v kw="$kw" -v ku="$ku" -v ks="$ks" -v cw="$cw" -v cu="$cu" -v cs="$cs" -v n="$files" 'BEGIN {
  printf "kalvisto -q -d: %.1f ms wall, %.1f ms CPU (%.3f ms a text)\n", kw * 1000, (ku + ks) * 1000, kw * 1000 / n
  printf "cp loop:        %.1f ms wall, %.1f ms CPU (%.3f ms a text)\n", cw * 1000, (cu + cs) * 1000, cw * 1000 / n
  printf "ratio: %.2f wall (target: below 1), %.2f CPU\n", kw / cw, (ku + ks) / (cu + cs)
  exit !(kw < cw) }'
