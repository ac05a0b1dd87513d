#!/usr/bin/env bash
# Converting a large text in plain mode, timed beside two peers on the same
# file: cat to a file (the floor) and an expand | awk pipeline that makes
# 80-character records the plain way (it cuts a long line where the program
# wraps it); a one-line source shows what the run costs
# besides the conversion, and a UTF-8 text of the same size what decoding
# costs. Then 30 MB of one German text in CP437, UTF-8 and Windows-1252,
# beside each other; the same conversions in a terminal (tmux) beside plain
# mode; and the peak memory for a 1 MB and a 100 MB source, which must be
# the same.
#
#   bench/conversion/run.sh [build-out-dir]     (default: build/out)
#   SIZE_MB=100 GERMAN_MB=30 RUNS=5 bench/conversion/run.sh
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
. "$here/../common.sh"
out_folder "${1:-}"
size_mb=${SIZE_MB:-100}
german_mb=${GERMAN_MB:-30}
runs=${RUNS:-5}

need_tools hyperfine /usr/bin/time expand awk tmux iconv cmp
need_program "$out"

# A tmux server of our own, so no session of the user's is touched.
tmux_socket="kvbench$$"
tm() { tmux -L "$tmux_socket" "$@"; }
at_end() { tm kill-server 2>/dev/null || true; }
enter_work kvbench

make_text() { "$here/make_text.sh" "$@"; }  # size in MB, file[, utf8]

# One German text (umlauts and ß in most words, guillemets, TABs, lines of
# 0 to about 90 characters, a few of them wrapped) in the three encodings a
# German user's files come in: the same characters, so the same pager file.
make_german() {  # size in MB, file
  LC_ALL=C awk -v target=$(( $1 * 1024 * 1024 )) 'BEGIN {
    w[0] = "Grüße"; w[1] = "Straße"; w[2] = "\t"; w[3] = "und"; w[4] = "Müller"; w[5] = "Zeile";
    w[6] = "Köln"; w[7] = "«Zitat»"; w[8] = "Äpfel"; w[9] = "über"; w[10] = "Programm"; w[11] = "Öl";
    n = 0; seed = 11;
    while (n < target) {
      seed = (seed * 69069 + 1) % 4294967296;  # exact in doubles
      count = int(seed / 65536) % 16;
      line = "";
      for (k = 0; k < count; k++) line = line w[(int(seed / 256) + k * 7) % 12] " ";
      printf "%s\n", line;
      n += length(line) + 1;
    }
  }' > "$2"
}

make_text "$size_mb" big.txt
make_text 1 small.txt
make_text "$size_mb" utf8.txt utf8
make_german "$german_mb" german-utf8.txt
iconv -f UTF-8 -t CP437 german-utf8.txt > german-cp437.txt
iconv -f UTF-8 -t CP1252 german-utf8.txt > german-1252.txt
printf 'Eine Zeile\r\n' > one.txt
printf '\r\r\r' > keys   # margin, text colour, status colour as offered

export PATH="$out:$PATH"
blanks=$(printf '%80s' '')
echo "source: $(stat -c %s big.txt) bytes, $(wc -l < big.txt) lines"

# The one-line source takes the same way through the program (start-up and
# self-test, the dialogue with the tones of its windows, the final screen)
# but converts next to nothing: the difference between the two is the
# conversion itself.
hyperfine --warmup 1 --runs "$runs" --export-csv plain.csv \
  --prepare 'rm -f BIG.COM UTF8.COM ONE.COM peer.txt' \
  -n kalvisto "kalvisto big.txt big.com < keys > /dev/null" \
  -n 'kalvisto UTF-8' "kalvisto utf8.txt utf8.com < keys > /dev/null" \
  -n 'kalvisto one line' "kalvisto one.txt one.com < keys > /dev/null" \
  -n cat "cat big.txt > peer.txt" \
  -n 'expand | awk' "expand -t 8 big.txt | awk -v b='$blanks' '{ sub(/\r\$/, \"\"); printf \"%s\", substr(\" \" \$0 b, 1, 80) }' > peer.txt"

# command,mean,... -> the mean of one command, in seconds
mean_of() { awk -F, -v n="$1" '$1 == n { print $2 }' plain.csv; }
awk -v k="$(mean_of kalvisto)" -v o="$(mean_of 'kalvisto one line')" -v c="$(mean_of cat)" \
    -v p="$(mean_of 'expand | awk')" -v u="$(mean_of 'kalvisto UTF-8')" 'BEGIN {
  printf "whole run:  %.3f s, %.2f times cat\n", k, k / c
  printf "conversion: %.3f s (whole run less the one-line run), %.2f times cat (target: at most 5)\n", k - o, (k - o) / c
  printf "expand | awk: %.3f s, %.1f times the whole run (target: at least 8)\n", p, p / k
  printf "UTF-8 text: %.3f s, conversion %.2f times that of the CP437 text\n", u, (u - o) / (k - o) }'

# The German text in its three encodings, in one hyperfine run: decoding
# UTF-8 or Windows-1252 on the way costs at most half the conversion again.
hyperfine --warmup 1 --runs "$runs" --export-csv german.csv \
  --prepare 'rm -f G437.COM G8.COM G1252.COM ONE.COM' \
  -n CP437 "kalvisto german-cp437.txt g437.com < keys > /dev/null" \
  -n UTF-8 "kalvisto german-utf8.txt g8.com < keys > /dev/null" \
  -n Windows-1252 "kalvisto german-1252.txt g1252.com < keys > /dev/null" \
  -n 'one line' "kalvisto one.txt one.com < keys > /dev/null"
gmean() { awk -F, -v n="$1" '$1 == n { print $2 }' german.csv; }
awk -v c="$(gmean CP437)" -v u="$(gmean UTF-8)" -v w="$(gmean Windows-1252)" -v o="$(gmean 'one line')" \
    -v mb="$german_mb" 'BEGIN {
  printf "%d MB German text: CP437 %.3f s, UTF-8 %.3f s, Windows-1252 %.3f s, one line %.3f s\n", mb, c, u, w, o
  printf "UTF-8 / CP437: %.2f whole run, %.2f conversion (target: at most 1.50)\n", u / c, (u - o) / (c - o)
  printf "Windows-1252 / CP437: %.2f whole run, %.2f conversion (target: at most 1.50)\n", w / c, (w - o) / (c - o) }'
for f in G437 G8 G1252; do rm -f "$f.COM"; done
kalvisto german-cp437.txt g437.com < keys > /dev/null
kalvisto german-utf8.txt g8.com < keys > /dev/null
kalvisto german-1252.txt g1252.com < keys > /dev/null
cmp G437.COM G8.COM && cmp G437.COM G1252.COM || { echo "the three encodings gave different pager files" >&2; exit 1; }
echo "the three pager files are the same: $(stat -c %s G437.COM) bytes"
rm -f G437.COM G8.COM G1252.COM german-*.txt

# The pager file has a record for each line, and more for a line that wraps.
lines=$(wc -l < big.txt)
rm -f BIG.COM
kalvisto big.txt big.com < keys > /dev/null
echo "pager file: $(stat -c %s BIG.COM) bytes for $lines lines"

# The same conversions in plain mode and in a terminal, each timed from the
# program's start to its end by /usr/bin/time (wall, user and system time).
# In tmux the program has a real terminal and draws its screen while it
# converts. It takes over the terminal's input with a flush, and a colour
# question takes only the last of several keys that wait at once, so each key
# is sent when its question is on the screen; those waits (a few ms each) are
# the same for both sources and drop out of the difference. "N" answers the
# compression question, as the end of the keys does in plain mode.
plain_once() {  # source
  rm -f BIG.COM ONE.COM
  /usr/bin/time -f '%e %U %S' -o times.txt kalvisto "$1" "${1%.txt}.com" < keys > /dev/null
  cat times.txt
}
wait_screen() {  # text: polls the pane until it shows the text
  local i
  for i in $(seq 1 4000); do
    tm capture-pane -p -t bench 2>/dev/null | grep -q "$1" && return 0
    sleep 0.002
  done
  echo "tmux never showed: $1" >&2
  tm capture-pane -p -t bench >&2 || true
  exit 1
}
terminal_once() {  # source
  rm -f BIG.COM ONE.COM marker times.txt
  tm new-session -d -s bench -x 100 -y 30 -c "$work" \
    "PATH='$PATH' /usr/bin/time -f '%e %U %S' -o times.txt kalvisto $1 ${1%.txt}.com; echo done > marker"
  wait_screen 'linken Rand'
  tm send-keys -t bench Enter
  wait_screen 'Bitte Farbe'
  tm send-keys -t bench Enter
  wait_screen 'Hilfslinie'
  tm send-keys -t bench Enter
  wait_screen 'Statusattribut'
  tm send-keys -t bench N
  local i
  for i in $(seq 1 6000); do
    [ -e marker ] && break
    sleep 0.05
  done
  [ -e marker ] || { echo "the run in tmux did not end" >&2; exit 1; }
  cat times.txt
}
# Columns: wall, user, system; the mean of each.
means() { awk '{ w += $1; u += $2; s += $3; n++ } END { printf "%.3f %.3f %.3f\n", w / n, u / n, s / n }'; }
for f in plain_big plain_one terminal_big terminal_one; do : > "$f.txt"; done
for _ in $(seq 1 "$runs"); do
  plain_once big.txt >> plain_big.txt
  plain_once one.txt >> plain_one.txt
  terminal_once big.txt >> terminal_big.txt
  [ "$(stat -c %s BIG.COM)" -gt "$(stat -c %s big.txt)" ] || { echo "no pager file from the run in tmux" >&2; exit 1; }
  terminal_once one.txt >> terminal_one.txt
done
read -r pw pu ps < <(means < plain_big.txt)
read -r tw tu ts < <(means < terminal_big.txt)
read -r pow _ _ < <(means < plain_one.txt)
read -r tow _ _ < <(means < terminal_one.txt)
echo "plain mode:  ${pw} s wall (${pu} s user, ${ps} s system); one line ${pow} s"
echo "in terminal: ${tw} s wall (${tu} s user, ${ts} s system); one line ${tow} s"
awk -v p="$pw" -v t="$tw" -v po="$pow" -v to="$tow" -v pc="$pu $ps" -v tc="$tu $ts" 'BEGIN {
  split(pc, a, " "); split(tc, b, " ");
  printf "terminal / plain: %.2f for the conversion (target: at most 1.20), %.2f whole run, %.2f CPU\n", \
    (t - to) / (p - po), t / p, (b[1] + b[2]) / (a[1] + a[2]) }'

peak() {  # source file -> peak resident set in KB
  rm -f OUT.COM
  /usr/bin/time -f '%M' -o mem.txt kalvisto "$1" out.com < keys > /dev/null
  cat mem.txt
}
echo "peak memory, 1 MB source:   $(peak small.txt) KB"
echo "peak memory, ${size_mb} MB source: $(peak big.txt) KB"
echo "peak memory, ${size_mb} MB UTF-8:  $(peak utf8.txt) KB"
# One line of 20 MB: the one line the reader holds, and its records.
LC_ALL=C awk 'BEGIN { for (i = 0; i < 2000000; i++) printf "Wort%d ", i % 1000; printf "\n" }' > oneline.txt
echo "peak memory, one line of $(( $(stat -c %s oneline.txt) / 1024 / 1024 )) MB: $(peak oneline.txt) KB"
