// The "J/N [ ]" question; it reads the keyboard alone.
#include "input/keys.h"
#include "platform/pc.h"
#include "screen/colours.h"
#include "util/format.h"

namespace kal {

namespace {

// Waits for a key; once the input has ended for good the answer is "N",
// so a script that runs dry never hangs on a question.
std::uint8_t next_answer_key() {
  Pc& m = pc();
  m.con.flush();
  while (!m.kbd.key_available()) {
    if (m.kbd.ended()) return 'N';
    m.kbd.await_input(false);
  }
  return upcase(m.kbd.read_key());
}

}  // namespace

char yes_no_prompt() {
  Console& con = pc().con;
  int x = con.where_x();
  int y = con.where_y();
  std::uint8_t answer = ' ';
  while (answer != 'J' && answer != 'N') {
    con.gotoxy(x, y);
    con.write("J/N [ ]");
    con.gotoxy(x + 5, y);
    answer = next_answer_key();
    con.write(static_cast<char>(answer));
    if (answer != 'J' && answer != 'N') refusal_tone();
  }
  return static_cast<char>(answer);
}

}  // namespace kal
