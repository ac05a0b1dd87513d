#include "util/file_lookup.h"

#include <vector>

#include "platform/path_parts.h"
#include "platform/pc.h"
#include "util/format.h"

namespace kal {

namespace {

bool has_wildcard(const Str& s) { return s.find('?') != Str::npos || s.find('*') != Str::npos; }

// A name the program can open: it answers the attribute query and is
// neither a directory nor a volume label.
bool accepted(const Str& candidate) {
  if (candidate.empty() || has_wildcard(candidate)) return false;
  std::uint8_t attr = 0;
  if (pc().dos.get_file_attr(candidate, attr) != 0) return false;
  return (attr & (kAttrDirectory | kAttrVolume)) == 0;
}


// The name in one folder of the search, joined as DOS joins a PATH entry;
// empty when the joined name is too long for the program's strings.
Str in_folder(const Str& entry, const Str& name) {
  if (entry.size() + 1 + name.size() > Str::kMax) return {};
  Str candidate = entry;
  if (entry.empty() || (entry[entry.size() - 1] != ':' && !is_dos_separator(entry[entry.size() - 1])))
    candidate += '\\';
  return candidate + name;
}

}  // namespace

// Drive, current directory in front of a relative name, upper case, and
// "." and ".." resolved without ever going above the root. Found names keep
// their whole length: host paths are often longer than a DOS path could be.
Str full_path(const Str& name) {
  Dos& dos = pc().dos;
  char drive;
  Str rest;
  if (name.size() >= 2 && name[1] == ':') {
    drive = static_cast<char>(name[0]);
    if (drive >= 'a' && drive <= 'z') drive = static_cast<char>(drive - 32);
    rest = name.substr(2);
  } else {
    drive = static_cast<char>('A' + dos.current_drive());
    rest = name;
  }
  if (rest.empty() || !is_dos_separator(rest[0])) {
    Str dir = dos.current_dir(drive - 'A' + 1);  // "C:\HOME\ANN" or "C:\"
    Str path = dir.size() >= 2 && dir[1] == ':' ? dir.substr(2) : dir;
    if (path.empty() || !is_dos_separator(path[path.size() - 1])) path += '\\';
    rest = path + rest;
  }
  rest = ascii_upcase(rest);

  std::vector<Str> parts;
  std::size_t i = 0;
  while (i < rest.size()) {
    while (i < rest.size() && is_dos_separator(rest[i])) ++i;
    std::size_t start = i;
    while (i < rest.size() && !is_dos_separator(rest[i])) ++i;
    if (i == start) break;
    Str part = rest.substr(start, i - start);
    if (part == Str(".")) continue;
    if (part == Str("..")) {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  Str out = Str::of(drive) + ':';
  if (parts.empty()) return out + '\\';
  for (const Str& p : parts) out += '\\' + p;
  return out;
}

bool file_lookup(const Str& name, Str& result) {
  result = name;
  if (name.empty() || has_wildcard(name)) return false;
  Str found;
  if (accepted(name)) {
    found = name;
  } else {
    bool hit = false;
    // The program's own folder comes right after the current directory, so
    // a program started through a link on PATH finds the files that came
    // with it, before any other copy along PATH.
    Dos& dos = pc().dos;
    Str own = dos.program_folder();
    if (!own.empty()) {
      Str candidate = in_folder(own, name);
      // Named as the program's folder is named, in the spelling the host
      // gave the file: found again later with one look at the host.
      if (accepted(candidate)) {
        result = dos.name_of_host(dos.host_path(candidate));
        return true;
      }
    }
    // PATH in DOS form costs a look at every folder on it: fetched only
    // when the two folders before it do not have the file.
    Str list = hit ? Str() : pc().dos.getenv("PATH");
    std::size_t start = 0;
    while (!hit && !list.empty() && start <= list.size()) {
      std::size_t end = list.find(';', start);
      if (end == Str::npos) end = list.size();
      Str candidate = in_folder(list.substr(start, end - start), name);
      if (accepted(candidate)) {
        found = candidate;
        hit = true;
      }
      if (end == list.size()) break;
      start = end + 1;
    }
    if (!hit) return false;
  }
  result = full_path(found);
  return true;
}

bool named_file(const Str& name, Str& result) {
  result = name;
  if (!accepted(name)) return false;
  result = full_path(name);
  return true;
}

bool file_exists(const Str& name) {
  SearchRec entry;
  return file_exists(name, entry);
}

bool file_exists(const Str& name, SearchRec& entry) {
  if (name.empty() || has_wildcard(name)) return false;
  return pc().dos.find_first(name, kAttrAny, entry) == 0;
}

}  // namespace kal
