#pragma once
// One source line as its 80-character record in the pager file.
#include <cstdint>
#include <string_view>

namespace kal {

inline constexpr int kRecordLength = 80;

// The line (at most 255 characters are used): TAB and BS expanded to the
// next stop of 8, the margin in front, codes 1 to 31 made blanks.
void make_record(std::string_view line, int margin, std::uint8_t* record);

}  // namespace kal
