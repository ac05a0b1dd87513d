#pragma once
// Names as the program's command interpreter passes them to a companion
// program: DOS form ("C:\OUT\BRIEF.COM", any letter case, "\" or "/",
// 8.3 aliases) or a host path, resolved by the program's own name rules.
#include <cctype>
#include <string>

#include "platform/dos/names.h"
#include "platform/path_parts.h"

namespace kal::tools {

// The host path a name denotes, resolved as the program resolves names
// (aliases such as MYLONG~1 included). A missing last part keeps the
// spelling given, so the name of a file still to be made comes back as
// written.
inline std::string host_name(const std::string& name) {
  if (auto cp = host_names::utf8_to_cp437(name)) {
    host_names::Resolved r = host_names::resolve(*cp);
    if (r.status != 3 && !r.path.empty()) return r.path;
  }
  return name;
}

// The entry of dir named base without regard to case, or base itself.
inline std::string sibling(const std::string& dir, const std::string& base) {
  std::string d = dir.empty() ? host_names::host_cwd() : dir;
  if (auto cp = host_names::utf8_to_cp437(base))
    if (auto m = host_names::match_component(d, *cp)) return host_names::join(dir, *m);
  return host_names::join(dir, base);
}

// An extension in the letter case of another: "EXE" after "COM", "exe" after "com".
inline std::string like_case(const std::string& ext, const std::string& model) {
  bool lower = false;
  for (char c : model)
    if (std::islower(static_cast<unsigned char>(c))) lower = true;
  std::string r = ext;
  for (char& c : r) c = lower ? static_cast<char>(std::tolower(static_cast<unsigned char>(c)))
                             : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return r;
}

}  // namespace kal::tools
