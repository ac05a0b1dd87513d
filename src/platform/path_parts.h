#pragma once
// A path's folder and its name, cut in this one place, in the two forms
// the program meets:
// - DOS form ("C:\OUT\BRIEF.COM"): "\" and "/" separate, as DOS takes both,
//   and a drive ("C:") in front is a folder of its own. A ":" further on
//   is part of a name, as the DOS names resolve it: a host name may hold one.
// - Host form ("/home/ann/brief.txt"): "/" separates.
// The folder part keeps its separator ("C:\OUT\", "C:", "/home/ann/"), so
// folder part and name part make the path again; a path without a folder
// has an empty folder part.
#include <cstddef>
#include <string_view>

namespace kal {

constexpr bool is_dos_separator(char c) { return c == '\\' || c == '/'; }

// Where the name begins in a DOS path.
constexpr std::size_t dos_name_start(std::string_view path) {
  std::size_t start = path.size() >= 2 && path[1] == ':' ? 2 : 0;
  for (std::size_t i = start; i < path.size(); ++i)
    if (is_dos_separator(path[i])) start = i + 1;
  return start;
}
constexpr std::string_view dos_folder_part(std::string_view path) { return path.substr(0, dos_name_start(path)); }
constexpr std::string_view dos_name_part(std::string_view path) { return path.substr(dos_name_start(path)); }

// The folder that holds the name, as a folder is named by itself: its
// last separator dropped, except where that is the root ("\", "C:\"); a
// bare drive ("C:") stays as it is. Empty for a name without a folder.
constexpr std::string_view dos_folder(std::string_view path) {
  std::string_view f = dos_folder_part(path);
  const bool root = f.size() == 1 || (f.size() == 3 && f[1] == ':');
  if (f.empty() || root || !is_dos_separator(f.back())) return f;
  return f.substr(0, f.size() - 1);
}

// Where the name begins in a host path.
constexpr std::size_t host_name_start(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? 0 : slash + 1;
}
constexpr std::string_view host_folder_part(std::string_view path) { return path.substr(0, host_name_start(path)); }
constexpr std::string_view host_name_part(std::string_view path) { return path.substr(host_name_start(path)); }

// The folder that holds the name: "/home/ann" of "/home/ann/brief.txt",
// "/" of "/brief.txt"; empty for a name without a folder.
constexpr std::string_view host_folder(std::string_view path) {
  std::string_view f = host_folder_part(path);
  return f.size() <= 1 ? f : f.substr(0, f.size() - 1);
}

}  // namespace kal
