/*
 * Supplies the two texts that main sends to write_command_output when the command line asks for
 * help or the version. Both functions are free of state and can be called in any order; each call
 * builds a new string. The usage repeats facts that other code decides, and nothing ties the two
 * together: the margin range 0 to 20 is enforced by parse_margin, and the 2 for Esc or too little
 * disk space is the code user_abort and disk_space_stop halt with. Whoever changes such a value
 * has to change the wording here as well.
 */
#include "app/help_text.h"

#include <string_view>

namespace kal {

namespace {

// In the program's own German, with the exit codes as the manual has them.
constexpr std::string_view kUsage =
    R"(Aufruf: kalvisto [OPTIONEN] [QUELLE [ZIEL]]
        kalvisto --show PAGERDATEI
        kalvisto -x PAGERDATEI | --extract PAGERDATEI
        kalvisto --list | --help | /? | --version

Kalvisto macht aus einer Textdatei eine Pager-Datei: ein DOS-Programm, das
den Text seitenweise anzeigt. Vorher prüft es sich selbst auf Virenbefall
(mit der Checksummendatei KALVISTO.XXX); --list (wie /LIST) zeigt
stattdessen die Liste der 177 Viren, die es an ihrer Größe erkennt.

Ohne die Optionen für Skripte (unten) fragt der Dialog nach dem, was fehlt:
ohne QUELLE nach beiden Namen, ohne ZIEL nach diesem, und immer nach dem
linken Rand und den beiden Farben. Der Dateiname des Ziels wird ein Name
nach der 8.3-Regel von DOS ("brief" wird BRIEF.COM).

Texte: Zeilenenden von DOS und Linux; die Kodierung (Codepage 437, UTF-8,
UTF-16, Windows-1252) erkennt Kalvisto am Text. Ein TAB springt zum
nächsten Tabulatorstopp (alle 8 Spalten). Abgeschnitten wird nichts: Eine
Zeile über 80 Zeichen geht in weiteren Zeilen weiter.

Für Skripte: Mit einer der Optionen -o -d -m -t -s -c -n -q oder mit - als
Quelle fragt Kalvisto nichts, zeigt keinen Bildschirm und braucht kein
Terminal; KALVISTO.CFG wird weder gelesen noch geschrieben. Jedes Argument,
das keine Option ist, ist dann eine Quelle, und jede wird zu NAME.COM im
aktuellen Verzeichnis (NAME nach der 8.3-Regel). Ein vorhandenes Ziel wird
ersetzt. Je Datei steht eine Zeile in der Standardausgabe:

    brief.txt -> BRIEF.COM: 120 Zeilen, 11.637 Bytes

Jeder Fehler ist eine Zeile "kalvisto: NAME: Grund" in der
Standardfehlerausgabe; die übrigen Quellen laufen weiter, der Rückgabewert
ist der des ersten Fehlers.

Optionen:
  -o, --output=ZIEL          die Pager-Datei der einen Quelle; - schreibt
                             sie in die Standardausgabe
  -d, --directory=ORDNER     jede Quelle wird zu ORDNER/NAME.COM
  -m, --margin=N             linker Rand, 0 bis 20 (sonst 1)
  -t, --text-colour=FARBE    Farbe der Schrift (sonst 15: weiß auf schwarz)
  -s, --status-colour=FARBE  Farbe der Statuszeile (sonst 112: schwarz auf
                             hellgrau)
  -c, --compress             mit comtoexe.exe und lzexe.exe packen; geht
                             das nicht, eine Warnung, und die Pager-Datei
                             bleibt ungepackt
  -e, --encoding=NAME        die Kodierung der Quelle, statt sie am Text zu
                             erkennen: cp437, utf-8, utf-16, windows-1252,
                             latin1 oder ein Name, den iconv kennt; gilt
                             auch im Dialog
  -n, --no-clobber           ein vorhandenes Ziel nicht ersetzen, sondern
                             mit Rückgabewert 1 melden
  -q, --quiet                keine Zeile je Datei
      --show=PAGERDATEI      zeigt eine Pager-Datei im Terminal an, mit den
                             Tasten des Pagers (F1 zeigt sie), auf allen
                             Zeilen des Terminals
  -x, --extract=PAGERDATEI   schreibt den Text einer Pager-Datei als UTF-8
                             in die Standardausgabe, eine Zeile je
                             Datensatz; --show und -x lesen jede
                             Pager-Datei, die Kalvisto schreibt, und
                             stehen allein
      --list                 die Virenliste, wie /LIST
      --help                 diese Hilfe, wie /?
      --version              die Version
  -                          als Quelle: die Standardeingabe (mit -o ZIEL)

FARBE ist das Attribut-Byte (0 bis 255, dezimal oder hexadezimal mit 0x)
oder SCHRIFT/HINTERGRUND, jedes als Nummer oder Name: schwarz, blau, grün,
türkis, rot, lila, braun, hellgrau (0 bis 7), dunkelgrau, hellblau,
hellgrün, helltürkis, hellrot, helllila, gelb, weiß (8 bis 15), auch
englisch (black, blue, green, cyan, red, magenta, brown, lightgray,
darkgray, lightblue, lightgreen, lightcyan, lightred, lightmagenta, yellow,
white), groß oder klein, Umlaute auch als ue und ß als ss. Ein heller
Hintergrund (8 bis 15) blinkt. Ein Name allein steht auf Schwarz.

    kalvisto -q -d pager *.txt
    kalvisto -m 0 -t gelb/blau -o brief.com brief.txt
    kalvisto -o - - < brief.txt > BRIEF.COM

Ohne diese Optionen und ohne Terminal (eine Pipe, ein Skript) liest der
Dialog die Tasten aus der Standardeingabe und schreibt am Ende den letzten
Bildschirm als Text in die Standardausgabe, etwa:

    printf '\r\r\rJJ' | kalvisto brief.txt brief

Rückgabewerte:
  0        normales Ende nach dem Abschlussbericht; Ende der /LIST-Liste;
           --help, /? und --version; Ende von --show und --extract; ein
           Befehl, der jede Datei geschrieben hat
  1        Fehler bei einer Datei; fehlgeschlagener Selbsttest
           (Virenbericht); eine Datei, die --show oder --extract nicht
           lesen kann; ein falscher Aufruf
  2        Abbruch mit Esc; zu wenig freier Speicherplatz auf dem Laufwerk
  3        zu wenig Speicher beim Start; nach dem Laufzeitfehler-Bericht;
           Absturz (Signale SEGV, BUS, FPE, ILL, ABRT)
  1 bis 4  Fensterfehler ("Programm interner Fehler!"), mit seiner
           eigenen Nummer
  255      Strg+Untbr: Strg+C, ebenso die Signale INT, TERM, HUP und QUIT

Mehr in kalvisto(1) und im Handbuch kalvisto.doc neben dem Programm.
)";

}  // namespace

// Copies the literal into a string the caller owns; the conversion has to be spelled out, as a
// string_view does not turn into a std::string by itself. The text begins right after the opening
// parenthesis, so there is no empty first line, and it ends with a line break, so main adds none.
// Inside the raw literal indentation counts as text, and "\r" stays two characters, as the printf
// example needs. A closing parenthesis directly followed by a double quote would end the literal
// early, so the wording must avoid that pair.
std::string help_text() { return std::string(kUsage); }

// Gives one line: the program name, a blank, the version and a line break. The first piece must be
// a std::string, since two string literals cannot be added. KALVISTO_VERSION has to expand to
// something a string can append, such as a quoted literal; a bare 1.0 would not compile. The title
// drawn by banner carries its own fixed "Version 1.0" and does not follow this macro.
std::string version_text() { return std::string("kalvisto ") + KALVISTO_VERSION + "\n"; }

}  // namespace kal
