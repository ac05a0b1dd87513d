# The set-up every benchmark's run.sh shares, sourced by it after
# `set -euo pipefail`, with $here set to the script's own folder.

root=$(cd "$here/../.." && pwd)

# out: the build's output folder: the folder given, else $KALVISTO_OUT,
# else build/out.
out_folder() {  # [folder]
  out=$(cd "${1:-${KALVISTO_OUT:-$root/build/out}}" && pwd)
}

# Ends the run, naming the first tool that is not on PATH.
need_tools() {  # tool...
  local tool
  for tool; do
    command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
  done
}

# Ends the run unless the folder holds the built program.
need_program() {  # folder[, how to build it]
  [ -x "$1/kalvisto" ] || { echo "no program in $1 (${2:-build first})" >&2; exit 1; }
}

# work: a new folder of the run's own under the parent (default /tmp), made
# the current folder and removed at the end, however the run ends; a script
# that leaves more behind (a tmux server) ends it in at_end, which runs first.
at_end() { :; }
enter_work() {  # name[, parent folder]
  work=$(mktemp -d "${2:-/tmp}/${1}XXXXXX")
  trap 'at_end; rm -rf "$work"' EXIT
  cd "$work"
}

# The means of one command in a hyperfine JSON export: wall, user and
# system time in seconds.
means_of() {  # json file, command name
  awk -v n="$2" '
    /"command":/ { cmd = $0; sub(/^[^:]*: "/, "", cmd); sub(/",?$/, "", cmd) }
    cmd == n && /"mean":/ { m = $2; sub(/,$/, "", m) }
    cmd == n && /"user":/ { u = $2; sub(/,$/, "", u) }
    cmd == n && /"system":/ { s = $2; sub(/,$/, "", s); print m, u, s; cmd = "" }' "$1"
}
