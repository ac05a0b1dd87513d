#!/usr/bin/env bash
# The benchmark's text: lines of mixed length (0 to about 150 characters),
# some with TABs, the same every time. The UTF-8 flavour is the text as a
# Linux user has it: LF line ends, and umlauts, German quotes and dashes on
# most lines. The tests read the same texts back from pager files.
#
#   bench/conversion/make_text.sh SIZE_MB FILE [utf8]
set -euo pipefail
LC_ALL=C awk -v target=$(( $1 * 1024 * 1024 )) -v utf8="${3:-}" 'BEGIN {
  words[0] = "Kalvisto"; words[1] = "Textdatei"; words[2] = "\t"; words[3] = "und";
  words[4] = "Programm"; words[5] = "Zeile"; words[6] = "\t\t"; words[7] = "80";
  words[8] = "Rand"; words[9] = "ESC"; end = "\r\n";
  if (utf8) {
    words[1] = "Grüße"; words[5] = "„Zeile“ –"; words[8] = "Ränder…"; end = "\n";
  }
  n = 0; seed = 7;
  while (n < target) {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    count = seed % 20;
    line = "";
    for (k = 0; k < count; k++) line = line words[(seed + k * 7) % 10] " ";
    printf "%s%s", line, end;
    n += length(line) + length(end);
  }
}' > "$2"
