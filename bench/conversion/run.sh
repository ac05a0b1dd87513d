#!/usr/bin/env bash
# Converting a large text in plain mode, timed beside two peers on the same
# file: cat to a file (the floor) and an expand | awk pipeline that makes the
# same 80-character records. Then the peak memory for a 1 MB and a 100 MB
# source, which must be the same.
#
#   bench/conversion/run.sh [build-out-dir]     (default: build/out)
#   SIZE_MB=100 RUNS=5 bench/conversion/run.sh
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
out=$(cd "${1:-${KALVISTO_OUT:-$root/build/out}}" && pwd)
size_mb=${SIZE_MB:-100}
runs=${RUNS:-5}

for tool in hyperfine /usr/bin/time expand awk; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done
[ -x "$out/kalvisto" ] || { echo "no program in $out (build first)" >&2; exit 1; }

work=$(mktemp -d /tmp/kvbenchXXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"

# Lines of mixed length (0 to about 150 characters), some with TABs, the
# same every time.
make_text() {  # size in MB, file
  awk -v target=$(( $1 * 1024 * 1024 )) 'BEGIN {
    words[0] = "Kalvisto"; words[1] = "Textdatei"; words[2] = "\t"; words[3] = "und";
    words[4] = "Programm"; words[5] = "Zeile"; words[6] = "\t\t"; words[7] = "80";
    words[8] = "Rand"; words[9] = "ESC";
    n = 0; seed = 7;
    while (n < target) {
      seed = (seed * 1103515245 + 12345) % 2147483648;
      count = seed % 20;
      line = "";
      for (k = 0; k < count; k++) line = line words[(seed + k * 7) % 10] " ";
      printf "%s\r\n", line;
      n += length(line) + 2;
    }
  }' > "$2"
}

make_text "$size_mb" big.txt
make_text 1 small.txt
printf '\r\r\r' > keys   # margin, text colour, status colour as offered

export PATH="$out:$PATH"
blanks=$(printf '%80s' '')
echo "source: $(stat -c %s big.txt) bytes, $(wc -l < big.txt) lines"

hyperfine --warmup 1 --runs "$runs" \
  --prepare 'rm -f BIG.COM peer.txt' \
  -n kalvisto "kalvisto big.txt big.com < keys > /dev/null" \
  -n cat "cat big.txt > peer.txt" \
  -n 'expand | awk' "expand -t 8 big.txt | awk -v b='$blanks' '{ sub(/\r\$/, \"\"); printf \"%s\", substr(\" \" \$0 b, 1, 80) }' > peer.txt"

# The pager file has one record per line.
lines=$(wc -l < big.txt)
rm -f BIG.COM
kalvisto big.txt big.com < keys > /dev/null
echo "pager file: $(stat -c %s BIG.COM) bytes for $lines lines"

peak() {  # source file -> peak resident set in KB
  rm -f OUT.COM
  /usr/bin/time -f '%M' -o mem.txt kalvisto "$1" out.com < keys > /dev/null
  cat mem.txt
}
echo "peak memory, 1 MB source:   $(peak small.txt) KB"
echo "peak memory, ${size_mb} MB source: $(peak big.txt) KB"
