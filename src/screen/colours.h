#pragma once
// Monochrome-aware colour setters, cursor shapes and the sound cues.
#include <functional>

namespace kal {

void set_foreground(int c);
void set_background(int c);
void hide_cursor();
void block_cursor();
void underline_cursor();

// The sound cues, each named for what it tells the user; every one ends
// with the speaker silent.
void opening_sweep();     // a window opens
void closing_click();     // a window closes
void error_tone();        // the error exit; a file the self-test could not close
void insert_on_tone();    // the line editor's insert mode goes on
void insert_off_tone();   // and off
void refusal_tone();      // the yes/no prompt refuses a key that is neither J nor N
void unknown_key_tone();  // the colour picker takes no such key
void folder_list_tone();  // the file browser now lists the folders to change to
// Every key in the file browser clicks: the tone sounds while the entry
// is redrawn.
void key_click(const std::function<void()>& redraw);
// The operator error box's three tones, as its message comes up.
void error_box_signal();

}  // namespace kal
