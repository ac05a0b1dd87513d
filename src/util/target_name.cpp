#include "util/target_name.h"

#include <string_view>

#include "platform/path_parts.h"
#include "platform/pc.h"
#include "util/format.h"

namespace kal {

namespace {

constexpr std::size_t kBaseMax = 8, kExtensionMax = 3;
constexpr std::string_view kRefused = " \"*+,;<=>?[]|";
constexpr std::string_view kDevices[] = {"NUL",  "CON",  "PRN",  "AUX",  "COM1", "COM2",
                                         "COM3", "COM4", "LPT1", "LPT2", "LPT3"};

bool is_device_name(const Str& base) {
  for (std::string_view d : kDevices)
    if (base.view() == d) return true;
  return false;
}

// A name that exists on the host as something other than a file or a
// folder: the DOS layer marks those as system entries.
bool names_a_device(const Str& name) {
  std::uint8_t attr = 0;
  if (pc().dos.get_file_attr(name, attr) != 0) return false;
  return (attr & kAttrSystem) != 0 && (attr & kAttrDirectory) == 0;
}

}  // namespace

std::optional<Str> dos_target_name(const Str& typed) {
  const std::size_t at = dos_name_start(typed.view());
  const Str folders = typed.substr(0, at);
  const Str name = upcase(typed.substr(at));
  for (std::size_t i = 0; i < name.size(); ++i)
    if (kRefused.find(static_cast<char>(name[i])) != std::string_view::npos) return std::nullopt;

  const std::size_t dot = name.find('.');
  const Str base = name.substr(0, dot).substr(0, kBaseMax);
  if (base.empty() || is_device_name(base)) return std::nullopt;
  Str extension = "COM";
  if (dot != Str::npos) {
    const std::size_t next = name.find('.', dot + 1);
    extension = name.substr(dot + 1, next == Str::npos ? Str::npos : next - dot - 1).substr(0, kExtensionMax);
  }
  // "BRIEF." is BRIEF without an extension, as DOS reads it.
  const std::size_t length = folders.size() + base.size() + (extension.empty() ? 0 : 1 + extension.size());
  if (length > Str::kMax) return std::nullopt;  // a name cut short would be another file
  Str made = upcase(folders) + base;
  if (!extension.empty()) made += '.' + extension;
  return made;
}

std::optional<Str> target_name(const Str& typed) {
  if (names_a_device(typed)) return std::nullopt;
  std::optional<Str> made = dos_target_name(typed);
  if (made && names_a_device(*made)) return std::nullopt;
  return made;
}

}  // namespace kal
