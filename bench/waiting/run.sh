#!/usr/bin/env bash
# What waiting costs: the wall time of a one-line conversion beside its CPU
# time (plain mode, where nothing can sound, so the tone cues take no
# time), and how often the program wakes while the user thinks: over
# DURATION seconds at the line editor, the colour picker, the J/N prompt,
# the file browser and a listing pause, in a terminal (tmux, mouse on), from
# the voluntary context switches in /proc. The peer is cat waiting on the
# same terminal: a program that only blocks in read().
#
#   bench/waiting/run.sh [build-out-dir]     (default: build/out)
#   DURATION=10 RUNS=20 bench/waiting/run.sh
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
. "$here/../common.sh"
out_folder "${1:-}"
duration=${DURATION:-10}
runs=${RUNS:-20}

need_tools hyperfine tmux awk
need_program "$out"

# A tmux server of our own, its socket in the work folder, so no session
# of the user's is touched and nothing is left behind.
tm() { tmux -f /dev/null -S "$work/tmux.sock" "$@"; }
at_end() { tm kill-server 2>/dev/null || true; }
enter_work kvwait
export PATH="$out:$PATH"
printf 'Eine Zeile\r\n' > one.txt
printf '\r\r\r' > keys   # margin, text colour, status colour as offered

# 1. A one-line conversion: wall time against user + system time, as
# hyperfine measures them over the same runs.
hyperfine --warmup 2 --runs "$runs" --export-json one.json --prepare 'rm -f ONE.COM' \
  -n 'one line' "kalvisto one.txt one.com < keys > /dev/null" > /dev/null
awk '
  /"mean"/   { gsub(/[",]/, ""); mean = $2 }
  /"user"/   { gsub(/[",]/, ""); user = $2 }
  /"system"/ { gsub(/[",]/, ""); sys = $2 }
  END {
    cpu = user + sys
    printf "one-line conversion: %.1f ms wall, %.1f ms CPU (%.1f user, %.1f system): wall %.2f times CPU (target: at most 1.5)\n", \
      mean * 1000, cpu * 1000, user * 1000, sys * 1000, mean / cpu
  }' one.json

# 2. Wakeups while waiting. Each waiting point is reached as a user reaches
# it, then the program is left alone.
wait_screen() {  # text: polls the pane until it shows the text
  local i
  for i in $(seq 1 1000); do
    tm capture-pane -p -t w 2>/dev/null | grep -qF -- "$1" && return 0
    sleep 0.01
  done
  echo "tmux never showed: $1" >&2
  tm capture-pane -p -t w >&2 || true
  exit 1
}
start() {  # shell line
  tm kill-session -t w 2>/dev/null || true
  tm new-session -d -s w -x 80 -y 25 -c "$work" -- /usr/bin/env PATH="$PATH" TERM=xterm-256color \
    /bin/sh -c "$1; exec sleep 600"
  tm set-option -g mouse on
}
program_pid() {
  local shell
  shell=$(tm display-message -p -t w '#{pane_pid}')
  cat "/proc/$shell/task/$shell/children" | awk '{ print $1 }'
}
switches() { awk '/^voluntary_ctxt_switches/ { print $2 }' "/proc/$1/status"; }
wakeups() {  # what: counts the switches of the pane's program over the duration
  local pid before after
  pid=$(program_pid)
  sleep 0.5  # the drawing after the last key is over
  before=$(switches "$pid")
  sleep "$duration"
  after=$(switches "$pid")
  printf '%-24s %4d wakeups in %s s\n' "$1" $((after - before)) "$duration"
}

echo "wakeups (target: at most 20 each):"
start 'cat > /dev/null'
sleep 0.5
wakeups 'cat (peer)'

rm -f ONE.COM KALVISTO.CFG
start 'kalvisto one.txt one.com'
wait_screen 'linken Rand'
wakeups 'line editor'
tm send-keys -t w Enter
wait_screen 'Bitte Farbe'
wakeups 'colour picker'
tm send-keys -t w Enter
wait_screen 'Hilfslinie'
tm send-keys -t w Enter
wait_screen 'komprimiert'
wakeups 'J/N prompt'

start 'kalvisto'
wait_screen 'Quelldatei      :'
tm send-keys -t w F1
wait_screen 'Ver.wechseln'
wakeups 'file browser'

start 'kalvisto /LIST'
wait_screen 'Listing to printer'
tm send-keys -t w n
wait_screen 'Press any key to continue...'
wakeups 'listing pause'
