#pragma once
// The columns of a line as a terminal lays them out: a TAB moves on to the
// next multiple of 8 and the blanks after it stay; a BS moves back one
// column (none at column 0) and the next character takes that column,
// except that "_" never replaces a character (so overstruck bold and
// underlined text shows its letters); every other code from 1 to 31 is a
// blank; code 0 is a character.
#include <string>
#include <string_view>

namespace kal {

// The line's columns, one character each; built in cells when the line
// holds a code below 32, else the line itself.
std::string_view line_columns(std::string_view line, bool controls, std::string& cells);

}  // namespace kal
