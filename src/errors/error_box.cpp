#include "errors/error_box.h"

#include "input/keys.h"
#include "platform/pc.h"
#include "screen/colours.h"
#include "screen/palette.h"
#include "screen/text_placement.h"
#include "screen/windows.h"

namespace kal {

Str operator_error_message(int number) {
  switch (number) {
    case 1: return "Falsche Zahleneingabe!";
    case 2: return "Datei existiert nicht!";
    case 3: return "Dateizugriff wurde verweigert!";
    case 4: return "Ungültige Taste!";
    case 5: return "Datei konnte nicht geöffnet werden!";
    case 6: return "Drucker ist nicht bereit!";
    case 7: return "Falscher/ungültiger Dateiname !";
    case 8: return "Zugriff auf Bootsektor wurde verweigert!";
    case 9: return "Laufwerk hat zuwenig Speicherplatz!";
    case 10: return "Ungültiges Verzeichnis ausgewählt!";
    case 11: return "Zuwenig Speicherplatz um Anwendung auszuführen!";
    case 12: return "Kann ausgewähltes Laufwerk nicht ansprechen!";
    case 13: return "Ungültiges Passwort!";
    case 14: return "Speichermedium ist schreibgeschützt!";
    case 15: return "Datei konnte nicht geschlossen werden!";
    default: return "Unbekannter Bedienerfehler";
  }
}

void operator_error_box(int number) {
  Pc& m = pc();
  const std::uint8_t saved = m.con.attr();
  open_window("Programm-/Bedienerfehler !", 5, 13, 75, 15);
  set_colours(palette::kErrorBox);
  m.con.clear_window();
  hide_cursor();
  // Centred on the whole screen, which is also the window's middle.
  centred_line(14, operator_error_message(number));
  m.con.flush();  // the message is up before the wait
  error_box_signal();
  m.clock.delay(3500);  // the message stays up
  flush_keyboard();
  underline_cursor();
  close_window();
  m.con.set_attr(saved);
}

}  // namespace kal
