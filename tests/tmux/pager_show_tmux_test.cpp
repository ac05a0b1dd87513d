// "kalvisto --show" in a real terminal: the pager file made by the program,
// paged through with the pager's keys on every row of the pane, the mouse
// wheel, and the terminal given back at the end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/plain_run.h"
#include "support/temp_dir.h"
#include "support/tmux_pane.h"

namespace kal::test {
namespace {

class ShowInTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxPane::available()) GTEST_SKIP() << "no tmux";
    std::string text;
    for (int i = 1; i <= 200; ++i) text += "Zeile " + std::to_string(i) + " von Grüße und Rändern\n";
    text.replace(text.find("Zeile 150 von"), 13, "Zeile 150 mit dem Schatz");
    dir.write("brief.txt", text);
    ASSERT_EQ(run_process(plain_run({"brief.txt", "brief"}, "\r\r\rN", dir.path)).code, 0);
    ASSERT_TRUE(dir.exists("BRIEF.COM"));
  }
  // The pager shows `text` and waits for its next key.
  void shown(const std::string& text) {
    ASSERT_TRUE(pane.wait_for(text) && pane.program_waits_for_key()) << text << "\n" << pane.screen();
  }

  TempDir dir{false};
  TmuxPane pane;
};

const std::string kNote = "Datei wurde mit einer Kalvisto-Version erzeugt";

// A row of the help page: the keys from column 3, their meaning from 22.
std::string help_row(const std::string& keys, const std::string& meaning) {
  return "  " + keys + std::string(19 - keys.size(), ' ') + meaning;
}

TEST_F(ShowInTmux, PagesWithThePagersKeysAndEndsWithCodeZero) {
  ASSERT_TRUE(pane.start(dir.path, "kalvisto --show BRIEF.COM"));
  // The first page: 24 lines (the margin of 1 in front), the status line.
  shown(" 1/200  12%  F1 Hilfe");
  EXPECT_EQ(pane.row(1), " Zeile 1 von Grüße und Rändern");
  EXPECT_EQ(pane.row(24), " Zeile 24 von Grüße und Rändern");
  EXPECT_EQ(pane.row(25), " 1/200  12%  F1 Hilfe" + std::string(80 - 21 - 46, ' ') + kNote);
  // End: the last page.
  pane.keys({"End"});
  shown(" 177/200  100%");
  EXPECT_EQ(pane.row(24), " Zeile 200 von Grüße und Rändern");
  // The search field; from the line after the top there is nothing.
  pane.keys({"/"});
  shown(" Suche: _");
  pane.keys({"S", "c", "h", "a", "t", "z", "Enter"});
  shown("Nicht gefunden");
  // From the top, N finds it and shows it at the top.
  pane.keys({"Home"});
  shown(" 1/200  12%  F1 Hilfe");
  pane.keys({"n"});
  shown(" 150/200  86%");
  EXPECT_EQ(pane.row(1), " Zeile 150 mit dem Schatz Grüße und Rändern");
  // Go to line 42.
  pane.keys({"g"});
  shown(" Zeile: _");
  pane.keys({"4", "2", "Enter"});
  shown(" 42/200  32%");
  EXPECT_EQ(pane.row(1), " Zeile 42 von Grüße und Rändern");
  // The help page, then back to the same place.
  pane.keys({"F1"});
  shown(help_row("Umschalt+F3", "rückwärts weitersuchen"));
  EXPECT_EQ(pane.row(2), help_row("Pfeil auf/ab", "Zeile zurück/vor"));
  EXPECT_EQ(pane.row(5), help_row("Pos1, Ende", "Textanfang, Textende"));
  EXPECT_EQ(pane.row(11), help_row("ESC, Q", "Anzeige beenden"));
  EXPECT_EQ(pane.row(14), "  die Rücktaste löscht das letzte Zeichen.");
  // The status line stays over the help page: the text rows tell it has gone.
  pane.keys({"x"});
  shown(" Zeile 42 von Grüße und Rändern");
  EXPECT_EQ(pane.row(1), " Zeile 42 von Grüße und Rändern");
  pane.keys({"Escape"});
  ASSERT_TRUE(pane.wait_for("Ende 0")) << pane.screen();
  // A blank screen, the shell's prompt at its top; the terminal as before.
  EXPECT_EQ(pane.row(1), "Ende 0");
  EXPECT_TRUE(pane.terminal_cooked());
  EXPECT_EQ(pane.format("#{mouse_sgr_flag}#{mouse_standard_flag}"), "00");
}

// A pane of 100 x 40 gives the pager 39 text rows, as 43 or 50 do on the
// PC; the wheel moves the page a line a notch; a smaller pane lays it out
// anew.
TEST_F(ShowInTmux, UsesEveryRowOfTheTerminalAndTheWheelScrolls) {
  ASSERT_TRUE(pane.start(dir.path, "kalvisto --show BRIEF.COM", 100, 40));
  shown(" 1/200  19%  F1 Hilfe");
  EXPECT_EQ(pane.row(39), " Zeile 39 von Grüße und Rändern");
  pane.wheel(65);  // down
  pane.wheel(65);
  shown(" 3/200  20%");
  EXPECT_EQ(pane.row(1), " Zeile 3 von Grüße und Rändern");
  pane.wheel(64);  // up
  shown(" 2/200  20%");
  pane.tmux({"resize-window", "-t", "s", "-x", "90", "-y", "30"});
  shown(" 2/200  15%  F1 Hilfe");
  EXPECT_EQ(pane.row(29), " Zeile 30 von Grüße und Rändern");
  pane.keys({"q"});
  ASSERT_TRUE(pane.wait_for("Ende 0")) << pane.screen();
  EXPECT_TRUE(pane.terminal_cooked());
}

}  // namespace
}  // namespace kal::test
