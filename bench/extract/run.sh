#!/usr/bin/env bash
# Reading a pager file back: `kalvisto -x` of a pager file of 100,000 lines
# (the long form, 8 MB) and of its compressed form of 4,000 lines, timed by
# hyperfine in one run beside what a user would script without it: the
# records cut out of the plain file by their offsets with tail and head and
# turned into UTF-8 by iconv (which keeps the trailing blanks and makes no
# lines of the records, so it does less).
#
#   bench/extract/run.sh [build-out-dir]      (default: build/out)
#   LINES=100000 RUNS=20 bench/extract/run.sh
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
. "$here/../common.sh"
out_folder "${1:-}"
lines=${LINES:-100000}
runs=${RUNS:-20}

need_tools hyperfine iconv awk
need_program "$out"

enter_work kvextract
export PATH="$out:$PATH"
awk -v n="$lines" 'BEGIN { for (i = 1; i <= n; i++) printf "Zeile %d: Grüße aus dem Text, der wieder gelesen wird\n", i }' > big.txt
head -n 4000 big.txt > packed.txt
printf '\r\r\rN' | kalvisto big.txt big > /dev/null
printf '\r\r\rJ' | kalvisto packed.txt packed > /dev/null
# The long form: a 32-byte header, then the stub, whose length its bytes
# 2-3 tell, then the records and the ESC.
stub=$(od -An -tu2 -j34 -N2 BIG.COM | tr -d ' ')
echo "BIG.COM: $(stat -c %s BIG.COM) bytes, $lines lines; PACKED.COM: $(stat -c %s PACKED.COM) bytes, 4000 lines"

hyperfine -N --warmup 2 --runs "$runs" \
  -n 'kalvisto -x, 100,000 lines' "kalvisto -x BIG.COM" \
  -n 'tail | head | iconv' "bash -c 'tail -c +$((32 + stub + 1)) BIG.COM | head -c -1 | iconv -f CP437 -t UTF-8'" \
  -n 'kalvisto -x, packed, 4,000 lines' "kalvisto -x PACKED.COM"
