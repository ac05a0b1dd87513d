/*
 * Answers a command line that holds just one help or version switch with a finished string, and
 * anything else with an empty optional. Nothing is written here and no state is kept, so the check
 * can run before the screen exists. The usage is one raw string literal: its line breaks and
 * blanks come out as typed, and the backslashes in its printf example stay backslashes.
 */
#include "app/help_switches.h"

#include <string_view>

namespace kal {

namespace {

// In the program's own German, with the exit codes as the manual has them.
constexpr std::string_view kUsage =
    R"(Aufruf: kalvisto [-e Kodierung] [Quelldatei] [Zieldatei]
        kalvisto --show PAGERDATEI
        kalvisto -x PAGERDATEI | --extract PAGERDATEI
        kalvisto /LIST
        kalvisto --help | /? | --version

Kalvisto macht aus einer Textdatei eine Pager-Datei: ein DOS-Programm, das
den Text seitenweise anzeigt. Fehlt die Quelldatei, fragt Kalvisto nach
beiden Namen; fehlt nur die Zieldatei, nach ihr (".COM" wird angehängt,
wenn der Name keinen Punkt hat). Den linken Rand und die beiden Farben
fragt es immer ab. -e (--encoding=) nennt den Zeichensatz der Quelldatei
(cp437, utf-8, utf-16, windows-1252, latin1 oder ein Name, den iconv
kennt); sonst erkennt Kalvisto ihn am Text. Vorher prüft es sich selbst
auf Virenbefall (Checksummendatei KALVISTO.XXX); /LIST zeigt
stattdessen die Liste der 177 Viren, die es an ihrer Größe erkennt.

--show blättert eine Pager-Datei im Terminal durch, mit den Tasten des
Pagers (F1 zeigt sie) auf allen Zeilen des Terminals; -x (--extract)
schreibt ihren Text als UTF-8 in die Standardausgabe, eine Zeile je
Datensatz. Beide lesen jede Pager-Datei, die Kalvisto schreibt.

Ist die Eingabe oder die Ausgabe kein Terminal (eine Pipe, ein Skript),
liest Kalvisto die Tasten aus der Standardeingabe und schreibt am Ende den
letzten Bildschirm als Text in die Standardausgabe, etwa:

    printf '\r\r\rJJ' | kalvisto brief.txt brief

Exitcodes:
  0        normales Ende nach dem Abschlussbericht; Ende der /LIST-Liste;
           --help, /? und --version; Ende von --show und --extract
  1        Fehler bei einer Datei; fehlgeschlagener Selbsttest
           (Virenbericht); eine Datei, die --show oder --extract nicht
           lesen kann
  2        Abbruch mit Esc; zu wenig freier Speicherplatz auf dem Laufwerk
  3        zu wenig Speicher beim Start; nach dem Laufzeitfehler-Bericht;
           Absturz (Signale SEGV, BUS, FPE, ILL, ABRT)
  1 bis 4  Fensterfehler ("Programm interner Fehler!"), mit seiner
           eigenen Nummer
  255      Strg+Untbr: Strg+C, ebenso die Signale INT, TERM, HUP und QUIT

Mehr in kalvisto(1) und im Handbuch kalvisto.doc neben dem Programm.
)";

}  // namespace

std::optional<std::string> help_switch_answer(int argc, const char* const* argv) {
  // argv[0] is the program name, so argc 2 means a single parameter; "--help brief.txt" gives 3
  // and no answer. The null test must come before the string_view below, which may not be built
  // from a null pointer.
  if (argc != 2 || argv[1] == nullptr) return std::nullopt;
  const std::string_view arg = argv[1];
  // The comparison is exact, so "--HELP" or "--help=x" gets no answer.
  if (arg == "--help" || arg == "/?") return std::string(kUsage);
  // Starting from a std::string is what lets + join the pieces.
  if (arg == "--version") return std::string("kalvisto ") + KALVISTO_VERSION + "\n";
  return std::nullopt;
}

}  // namespace kal
