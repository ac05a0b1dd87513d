#pragma once
// Monochrome-aware colour setters, cursor shapes and the sound cues.

namespace kal {

void set_foreground(int c);
void set_background(int c);
void hide_cursor();
void block_cursor();
void underline_cursor();
void opening_sweep();
void closing_click();
void error_tone();

}  // namespace kal
