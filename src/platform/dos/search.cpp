// Directory searches and attributes: DOS wildcards over the 8.3 names
// (aliases included), attribute masks as DOS applies them, packed local
// times, sizes capped like a DOS drive's.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <ctime>
#include <string>
#include <vector>

#include "platform/dos/aliases.h"
#include "platform/dos/dos.h"
#include "platform/dos/stamps.h"
#include "platform/dos/names.h"
#include "platform/path_parts.h"

namespace kal {

namespace {

constexpr std::int64_t kMaxDosSize = 2147483647;

struct Found {
  std::uint8_t attr = 0;
  std::uint32_t time = 0;
  std::uint32_t utc_time = 0;
  std::int32_t size = 0;
  std::string name;
};

// A search walks the folder's entries as it goes, as DOS walks a
// directory: each entry is looked at on the host when the search reaches
// it, so a search that stops early costs little in a big folder.
struct SearchState {
  std::vector<Found> found;  // "." and "..", or the one entry a name without wildcards finds
  std::size_t next = 0;
  std::shared_ptr<host_names::Naming> entries;
  std::size_t at = 0;
  std::string dir;
  std::array<char, 11> pattern{};
  std::uint8_t mask = 0;
  bool names_only = false;
  host_names::Folders* folders = nullptr;
};

// The entry at host_path as a DOS directory entry; false when it is gone.
bool describe(const std::string& host_path, const std::string& host_name, Found& out) {
  struct stat st;
  bool dangling = false;
  if (stat(host_path.c_str(), &st) != 0) {
    if (lstat(host_path.c_str(), &st) != 0) return false;
    dangling = true;  // a link to nothing: never a file to read
  }
  std::uint8_t a = 0;
  if (!dangling && S_ISDIR(st.st_mode)) {
    a = kAttrDirectory;
  } else if (!dangling && S_ISREG(st.st_mode)) {
    if (faccessat(AT_FDCWD, host_path.c_str(), W_OK, AT_EACCESS) != 0) a |= kAttrReadOnly;
  } else {
    a = kAttrSystem;  // devices, FIFOs, sockets
  }
  if (!host_name.empty() && host_name[0] == '.' && host_name != "." && host_name != "..") a |= kAttrHidden;
  out.attr = a;
  out.time = dos_stamp_of(st.st_mtime);
  out.utc_time = dos_stamp_of(st.st_mtime, StampZone::universal);
  out.size = S_ISREG(st.st_mode) && !dangling ? static_cast<std::int32_t>(std::min<std::int64_t>(st.st_size, kMaxDosSize)) : 0;
  return true;
}

// The attributes alone, where the folder's reading told the entry's kind;
// else as describe() finds them.
bool describe_kind(SearchState& s, const std::string& host_name, Found& out) {
  unsigned char kind = s.folders->kind_of(s.dir, host_name);
  if (kind != DT_DIR && kind != DT_REG) return describe(host_names::join(s.dir, host_name), host_name, out);
  out = Found{};
  out.attr = kind == DT_DIR ? kAttrDirectory : 0;
  if (host_name[0] == '.') out.attr |= kAttrHidden;
  return true;
}

// Normal, read-only and archive entries always; hidden, system and
// directory entries only when the mask asks for them. A host has no
// volume label, so a search for the label alone finds nothing.
bool mask_admits(std::uint8_t mask, std::uint8_t attr) {
  if (mask == kAttrVolume) return false;
  std::uint8_t special = attr & (kAttrHidden | kAttrSystem | kAttrDirectory);
  return (special & ~mask) == 0;
}

// The 11 characters of a name as DOS compares them: name padded to 8,
// extension to 3; in a pattern "*" fills its part with "?".
std::array<char, 11> fcb_form(std::string_view s, bool pattern) {
  std::array<char, 11> f;
  f.fill(' ');
  std::size_t dot = s == "." || s == ".." ? std::string_view::npos : s.rfind('.');
  std::string_view base = s.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view() : s.substr(dot + 1);
  auto fill = [&](std::string_view part, std::size_t at, std::size_t width) {
    for (std::size_t i = 0; i < width && i < part.size(); ++i) {
      if (pattern && part[i] == '*') {
        for (std::size_t k = i; k < width; ++k) f[at + k] = '?';
        return;
      }
      f[at + i] = static_cast<char>(host_names::dos_upper(static_cast<std::uint8_t>(part[i])));
    }
  };
  fill(base, 0, 8);
  fill(ext, 8, 3);
  return f;
}

bool fcb_match(const std::array<char, 11>& pattern, const std::array<char, 11>& name) {
  for (std::size_t i = 0; i < 11; ++i)
    if (pattern[i] != '?' && pattern[i] != name[i]) return false;
  return true;
}

void fill_rec(const Found& f, SearchRec& r) {
  r.attr = f.attr;
  r.time = f.time;
  r.utc_time = f.utc_time;
  r.size = f.size;
  r.name = Str(std::string_view(f.name));
}

// The next entry the search finds; false at its end.
bool advance(SearchState& s, Found& out) {
  if (s.next < s.found.size()) {
    out = s.found[s.next++];
    return true;
  }
  for (; s.entries; ++s.at) {
    const host_names::Entry* e = s.entries->at(s.at);
    if (!e) break;
    if (!fcb_match(s.pattern, fcb_form(e->dos, false))) continue;
    bool there = s.names_only ? describe_kind(s, e->host, out) : describe(host_names::join(s.dir, e->host), e->host, out);
    if (!there || !mask_admits(s.mask, out.attr)) continue;
    out.name = e->dos;
    ++s.at;
    return true;
  }
  return false;
}

}  // namespace

int Dos::find_first(const Str& pattern, std::uint8_t attr_mask, SearchRec& r, SearchDetail detail) {
  r.state.reset();
  std::string_view v = pattern.view();
  std::string dir_part(dos_folder_part(v));
  std::string_view name = dos_name_part(v);
  // "C:\" and "C:" both stand for a directory, not a name in it.
  if (dir_part.size() > 1 && (dir_part.back() == '\\' || dir_part.back() == '/') && dir_part[dir_part.size() - 2] != ':')
    dir_part.pop_back();
  auto dir = folders_->resolve(dir_part);
  // The current folder, as the host has just named it, is a folder.
  const bool current = dir_part.empty() && dir.path != ".";
  struct stat st;
  if (dir.status || (!current && (stat(dir.path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)))) return kErrPathNotFound;
  if (name.empty()) return kErrNoMoreFiles;

  auto state = std::make_shared<SearchState>();
  bool root = dir.path == "/";
  if (!host_names::has_wildcards(name)) {
    Found f;
    if (name == "." || name == "..") {
      if (root || !describe(name == "." ? dir.path : host_names::parent_of(dir.path), std::string(name), f))
        return kErrFileNotFound;
      f.name = std::string(name);
    } else {
      auto host = folders_->match_component(dir.path, name);
      bool there = host && describe(host_names::join(dir.path, *host), *host, f);
      // Gone since the folder was read: asked again of a fresh reading.
      if (!there && host && folders_->refresh(dir.path)) {
        host = folders_->match_component(dir.path, name);
        there = host && describe(host_names::join(dir.path, *host), *host, f);
      }
      if (!there) return kErrFileNotFound;
      f.name = folders_->dos_name_of(dir.path, *host);
    }
    if (!mask_admits(attr_mask, f.attr)) return kErrFileNotFound;
    state->found.push_back(std::move(f));
  } else {
    state->pattern = fcb_form(name, true);
    state->mask = attr_mask;
    if (!root) {
      for (const char* dots : {".", ".."}) {
        Found f;
        if (!fcb_match(state->pattern, fcb_form(dots, false))) continue;
        if (!describe(dots[1] ? host_names::parent_of(dir.path) : dir.path, dots, f)) continue;
        f.name = dots;
        if (mask_admits(attr_mask, f.attr)) state->found.push_back(std::move(f));
      }
    }
    state->entries = folders_->entries(dir.path);
    state->dir = dir.path;
    state->names_only = detail == SearchDetail::names;
    state->folders = folders_.get();
  }
  Found first;
  if (!advance(*state, first)) return kErrNoMoreFiles;
  fill_rec(first, r);
  r.state = state;
  return 0;
}

int Dos::find_next(SearchRec& r) {
  auto* s = static_cast<SearchState*>(r.state.get());
  Found f;
  if (!s || !advance(*s, f)) return kErrNoMoreFiles;
  fill_rec(f, r);
  return 0;
}

int Dos::get_file_attr(const Str& name, std::uint8_t& attr) {
  attr = 0;
  if (name.empty() || host_names::has_wildcards(name.view())) return kErrFileNotFound;
  auto r = folders_->resolve(name.view());
  if (r.status) return r.status;
  Found f;
  auto there = [&] { return describe(r.path, std::string(host_name_part(r.path)), f); };
  if (!there()) {
    // Gone since its folder was read: asked again of a fresh reading.
    if (!folders_->refresh(host_names::parent_of(r.path))) return kErrFileNotFound;
    r = folders_->resolve(name.view());
    if (r.status) return r.status;
    if (!there()) return kErrFileNotFound;
  }
  attr = f.attr;
  return 0;
}

}  // namespace kal
