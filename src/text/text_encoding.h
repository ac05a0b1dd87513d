#pragma once
// The encodings a source text is read in, and the names the user may give
// them (-e NAME). Whatever the encoding, each character becomes its CP437
// code or stand-in through the one table (platform/cp437_stand_ins.h).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kal {

enum class Encoding : std::uint8_t {
  cp437,        // byte for byte, as DOS reads it
  utf8,
  utf16,        // the byte order mark decides; little-endian without one
  utf16le,
  utf16be,
  windows1252,  // ISO-8859-1 reads as its subset
  named,        // any other the host's iconv knows
};

struct TextEncoding {
  bool given = false;  // false: the text's own bytes decide
  Encoding kind = Encoding::cp437;
  std::string name;    // as the user gave it
};

// The encoding a name stands for, in any letter case: cp437, utf-8,
// utf-16 (-le, -be), windows-1252, latin1 and their usual spellings, else
// any name iconv knows. Nothing for a name nobody knows.
std::optional<TextEncoding> encoding_named(std::string_view name);

// Whether the host's iconv turns text of this name into Unicode.
bool iconv_knows(const std::string& name);

// How the final report names the encoding a text was read in: the name the
// user gave, else "UTF-8", "UTF-16" or "Windows-1252"; empty for CP437.
std::string read_as_name(const TextEncoding& used);

}  // namespace kal
