#pragma once
// Writers that store text straight into screen memory at screen positions,
// without looking at the current window or moving the cursor.
#include <cstdint>

#include "platform/dos_string.h"

namespace kal {

void direct_write(int col0, int row0, std::uint8_t attr, const Str& text);
void centred_line(int row1, const Str& text);        // current attribute
void blank_fill(int x1, int y1, int x2, int y2);     // current attribute
void plain_direct_write(int col1, int row1, const Str& text);
void double_frame(int x1, int y1, int x2, int y2);   // the banner's frame

}  // namespace kal
