#pragma once
// Names as the program's command interpreter passes them to a companion
// program: DOS form ("C:\OUT\BRIEF.COM", any letter case, "\" or "/") or a
// host path. Each part is matched against the host directory without regard
// to letter case, an exact-case match first, the way the program itself
// resolves names.
#include <dirent.h>
#include <cctype>
#include <strings.h>
#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

namespace kal::tools {

inline bool host_exists(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0;
}

// The entry of dir whose name equals part, exact case first.
inline std::optional<std::string> match_in_dir(const std::string& dir, const std::string& part) {
  std::string base = dir.empty() ? "." : dir;
  if (host_exists((dir.empty() ? "" : dir + "/") + part)) return part;
  DIR* d = ::opendir(base.c_str());
  if (!d) return std::nullopt;
  std::optional<std::string> found;
  while (dirent* e = ::readdir(d)) {
    if (::strcasecmp(e->d_name, part.c_str()) == 0) {
      found = e->d_name;
      break;
    }
  }
  ::closedir(d);
  return found;
}

// The host path a name denotes. Parts that do not exist keep the spelling
// given, so a name of a file still to be made comes back as written.
inline std::string host_name(std::string name) {
  bool dos_form = name.find('\\') != std::string::npos ||
                  (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0])));
  // Drive C: is the host's file system; "C:NAME" is relative to its
  // current directory, which is the host's own.
  if (dos_form && name.size() >= 2 && name[1] == ':') name.erase(0, 2);
  for (char& c : name)
    if (c == '\\') c = '/';
  bool absolute = !name.empty() && name[0] == '/';
  std::vector<std::string> parts;
  std::size_t i = 0;
  while (i <= name.size()) {
    std::size_t j = name.find('/', i);
    if (j == std::string::npos) j = name.size();
    if (j > i) parts.push_back(name.substr(i, j - i));
    i = j + 1;
  }
  std::string path = absolute ? "/" : "";
  bool exists = true;
  for (std::size_t k = 0; k < parts.size(); ++k) {
    const std::string& part = parts[k];
    std::string dir = path == "/" ? "/" : (path.empty() ? "" : path);
    std::string use = part;
    if (exists && part != "." && part != "..") {
      if (auto m = match_in_dir(dir, part)) use = *m;
      else exists = false;
    }
    if (!path.empty() && path.back() != '/') path += '/';
    path += use;
  }
  if (path.empty()) path = ".";
  return path;
}

inline std::string dir_of(const std::string& host) {
  auto p = host.rfind('/');
  if (p == std::string::npos) return "";
  return p == 0 ? "/" : host.substr(0, p);
}

inline std::string base_of(const std::string& host) {
  auto p = host.rfind('/');
  return p == std::string::npos ? host : host.substr(p + 1);
}

inline std::string join(const std::string& dir, const std::string& base) {
  if (dir.empty()) return base;
  return dir.back() == '/' ? dir + base : dir + "/" + base;
}

// The entry of dir named base without regard to case, or base itself.
inline std::string sibling(const std::string& dir, const std::string& base) {
  if (auto m = match_in_dir(dir, base)) return join(dir, *m);
  return join(dir, base);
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
