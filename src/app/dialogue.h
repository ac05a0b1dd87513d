#pragma once
// The conversion dialogue inside the title window: the source and target
// names, the left margin, the two colours and the summary. Each step starts
// from the settings record's values.
#include "platform/dos_string.h"

namespace kal {

// Source step: with no parameter the usage lines and the source question;
// with parameters only the colour change. Escape ends the program.
void source_step(int param_count, Str& source);
// Target step: "Zieldatei [.COM]: " and the file-name input, F1 and the
// browser as for the source. Escape ends the program.
void target_step(Str& target);
// Options step: margin (returned, 0..20) and the two colours, which go
// straight into the settings record.
int options_step();
// Summary of the choices; returns the margin prefix for the writer.
Str summary(const Str& source, const Str& target, int margin);

// The margin as typed: a number in full, else 0; brought into 0..20.
int parse_margin(const Str& text);

}  // namespace kal
