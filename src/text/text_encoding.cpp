/*
 * Turns the names a user types into encodings, and an encoding back into a name for the report. A
 * typed name is folded and sought in a fixed table first, so the usual spellings do not depend on
 * the host; iconv is asked only about the rest.
 */
#include "text/text_encoding.h"

#include <iconv.h>

#include <algorithm>
#include <array>

namespace kal {

namespace {

struct Known {
  std::string_view name;
  Encoding kind;
};

// Lower case, without "-" and "_": "UTF-8", "utf8" and "Utf_8" are one.
constexpr std::array<Known, 15> kKnown = {{
    {"cp437", Encoding::cp437},
    {"ibm437", Encoding::cp437},
    {"437", Encoding::cp437},
    {"utf8", Encoding::utf8},
    {"utf16", Encoding::utf16},
    {"utf16le", Encoding::utf16le},
    {"utf16be", Encoding::utf16be},
    {"windows1252", Encoding::windows1252},
    {"cp1252", Encoding::windows1252},
    {"win1252", Encoding::windows1252},
    {"latin1", Encoding::windows1252},
    {"l1", Encoding::windows1252},
    {"iso88591", Encoding::windows1252},
    {"ascii", Encoding::cp437},
    {"usascii", Encoding::cp437},
}};

// "ISO_8859-1" becomes "iso88591", the form the table is written in. Only A to Z are changed,
// whatever the locale.
std::string folded(std::string_view name) {
  std::string out;
  for (char c : name) {
    if (c == '-' || c == '_') continue;
    out += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return out;
}

}  // namespace

bool iconv_knows(const std::string& name) {
  iconv_t cd = iconv_open("UTF-32LE", name.c_str());
  // iconv_open() reports failure as -1 cast to its handle type, not as null.
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  iconv_close(cd);
  return true;
}

std::optional<TextEncoding> encoding_named(std::string_view name) {
  // iconv_open() reads a C string and would see only the part before a NUL, so such a name is
  // refused.
  if (name.empty() || name.find('\0') != std::string_view::npos) return std::nullopt;
  const std::string key = folded(name);
  auto it = std::find_if(kKnown.begin(), kKnown.end(), [&](const Known& k) { return k.name == key; });
  // The name is kept as typed: iconv gets this spelling, not the folded key.
  TextEncoding e{true, Encoding::named, std::string(name)};
  if (it != kKnown.end()) {
    e.kind = it->kind;
    return e;
  }
  // The options of iconv itself ("//TRANSLIT") are no encoding.
  if (name.find('/') != std::string_view::npos || !iconv_knows(e.name)) return std::nullopt;
  return e;
}

std::string read_as_name(const TextEncoding& used) {
  if (used.kind == Encoding::cp437) return {};
  if (used.given) return used.name;
  switch (used.kind) {
    case Encoding::utf8: return "UTF-8";
    case Encoding::utf16:
    case Encoding::utf16le:
    case Encoding::utf16be: return "UTF-16";
    case Encoding::windows1252: return "Windows-1252";
    default: return used.name;
  }
}

}  // namespace kal
