#include "platform/dos/names.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/cp437.h"
#include "platform/dos/aliases.h"
#include "platform/path_parts.h"
#include "platform/utf8.h"

namespace kal::host_names {

namespace {

// The CP437 code of a character that maps there and back again.
int round_trip_code(char32_t u) {
  if (u < 0x80) return static_cast<int>(u);
  int code = unicode_to_cp437(u);
  if (code < 0x80 || kCp437ToUnicode[static_cast<std::size_t>(code)] != u) return -1;
  return code;
}

bool is_dir(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool is_sep(char c) { return c == '\\' || c == '/'; }

}  // namespace

std::string lossy_cp437(std::string_view utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    auto [u, n] = next_utf8(utf8, i);
    if (n == 0) {
      out += '_';
      ++i;
      continue;
    }
    int code = round_trip_code(u);
    out += code < 0 ? '_' : static_cast<char>(code);
    i += n;
  }
  return out;
}

bool is_83_char(std::uint8_t c) {
  if (c <= 32 || c == 127) return false;
  return std::string_view("\"*+,./:;<=>?[\\]|").find(static_cast<char>(c)) == std::string_view::npos;
}

std::string cp437_to_utf8(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  for (unsigned char c : cp437) {
    if (c < 0x80)
      out += static_cast<char>(c);
    else
      append_utf8(out, kCp437ToUnicode[c]);
  }
  return out;
}

std::optional<std::string> utf8_to_cp437(std::string_view utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    auto [u, n] = next_utf8(utf8, i);
    if (n == 0) return std::nullopt;
    int code = round_trip_code(u);
    if (code < 0) return std::nullopt;
    out += static_cast<char>(code);
    i += n;
  }
  return out;
}

std::uint8_t dos_upper(std::uint8_t c) {
  if (c >= 'a' && c <= 'z') return static_cast<std::uint8_t>(c - 32);
  switch (c) {
    case 0x81: return 0x9A;  // ü
    case 0x82: return 0x90;  // é
    case 0x84: return 0x8E;  // ä
    case 0x86: return 0x8F;  // å
    case 0x87: return 0x80;  // ç
    case 0x91: return 0x92;  // æ
    case 0x94: return 0x99;  // ö
    case 0xA4: return 0xA5;  // ñ
    default: return c;
  }
}

std::string dos_upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(dos_upper(static_cast<std::uint8_t>(c)));
  return out;
}

bool is_valid_83(std::string_view s) {
  std::size_t dot = s.find('.');
  std::string_view base = s.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view() : s.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
  if (dot != std::string_view::npos && ext.empty()) return false;
  for (unsigned char c : base)
    if (!is_83_char(c)) return false;
  for (unsigned char c : ext)
    if (!is_83_char(c)) return false;
  return true;
}

bool has_wildcards(std::string_view s) {
  return s.find_first_of("*?") != std::string_view::npos;
}

std::string join(const std::string& dir, const std::string& name) {
  if (dir.empty() || dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

std::string parent_of(const std::string& host_path) {
  const std::string_view folder = host_folder(host_path);
  return folder.empty() ? "/" : std::string(folder);
}

std::string host_cwd() {
  std::string buf(4096, '\0');
  while (getcwd(buf.data(), buf.size()) == nullptr) {
    if (errno != ERANGE) return ".";  // a directory since removed: names fail there, not elsewhere
    buf.resize(buf.size() * 2);
  }
  buf.resize(std::char_traits<char>::length(buf.c_str()));
  return buf;
}

namespace {

// A full name that holds a small letter may be spelled as on the host, as
// the program names the files in its own folder. Each of its names is
// then the one its folder holds in that very spelling, which a walk finds
// first as well: the host path it would lead to, found without a walk.
// Nothing when the name has steps or no small letter.
std::optional<std::string> host_spelling(std::string_view name, const std::vector<std::string_view>& parts) {
  if (parts.empty() || std::none_of(name.begin(), name.end(), [](char c) { return c >= 'a' && c <= 'z'; }))
    return std::nullopt;
  std::string host;
  for (std::string_view p : parts) {
    if (p == "." || p == ".." || p.find('\0') != std::string_view::npos) return std::nullopt;
    host += '/';
    host += cp437_to_utf8(p);
  }
  return host;
}

}  // namespace

Resolved Folders::resolve(std::string_view name) {
  Resolved r;
  if (name.size() >= 2 && name[1] == ':') {
    if (dos_upper(static_cast<std::uint8_t>(name[0])) != 'C') {
      r.status = 3;
      return r;
    }
    name.remove_prefix(2);
  }
  const bool from_root = !name.empty() && is_sep(name[0]);
  std::vector<std::string_view> parts;
  for (std::size_t i = 0; i < name.size();) {
    std::size_t j = i;
    while (j < name.size() && !is_sep(name[j])) ++j;
    if (j > i) parts.push_back(name.substr(i, j - i));
    i = j + 1;
  }
  std::string cur = from_root ? std::string("/") : host_cwd();
  std::size_t first = 0;
  if (std::optional<std::string> spelled = from_root ? host_spelling(name, parts) : std::nullopt) {
    // One look at the host for the whole path; else, when its folder is
    // there as spelled, the walk is left only its last name.
    struct stat st;
    if (lstat(spelled->c_str(), &st) == 0) {
      r.path = std::move(*spelled);
      return r;
    }
    std::string folder = parent_of(*spelled);
    if (parts.size() > 1 && stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      cur = std::move(folder);
      first = parts.size() - 1;
    }
  }
  for (std::size_t k = first; k < parts.size(); ++k) {
    std::string_view p = parts[k];
    bool last = k + 1 == parts.size();
    if (p == ".") continue;
    if (p == "..") {
      cur = parent_of(cur);
      continue;
    }
    if (p.find('\0') != std::string_view::npos) {
      r.status = 3;
      r.path = cur;
      return r;
    }
    auto m = match_component(cur, p);
    if (!m) {
      r.status = last ? 2 : 3;
      r.path = join(cur, cp437_to_utf8(p));
      return r;
    }
    // A folder's reading tells which of its entries are folders; a link,
    // or an entry made since, is asked of the host.
    bool folder = !last && kind_of(cur, *m) == DT_DIR;
    cur = join(cur, *m);
    if (!last && !folder && !is_dir(cur)) {
      r.status = 3;
      r.path = cur;
      return r;
    }
  }
  r.path = cur;
  return r;
}

Str Folders::dos_form(const std::string& host_path) {
  std::string abs = !host_path.empty() && host_path[0] == '/' ? host_path : join(host_cwd(), host_path);
  std::vector<std::string> parts;
  for (std::size_t i = 0; i < abs.size();) {
    std::size_t j = abs.find('/', i);
    if (j == std::string::npos) j = abs.size();
    std::string p = abs.substr(i, j - i);
    if (p == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!p.empty() && p != ".") {
      parts.push_back(p);
    }
    i = j + 1;
  }
  std::string out = "C:\\";
  std::string dir = "/";
  for (std::size_t k = 0; k < parts.size(); ++k) {
    if (k) out += '\\';
    out += dos_name_of(dir, parts[k]);
    dir = join(dir, parts[k]);
  }
  return Str(std::string_view(out));
}

std::vector<Entry> list_dir(const std::string& host_dir) { return Folders().entries(host_dir)->all(); }

std::optional<std::string> match_component(const std::string& host_dir, std::string_view cp437) {
  return Folders().match_component(host_dir, cp437);
}

std::string dos_name_of(const std::string& host_dir, const std::string& host_name) {
  return Folders().dos_name_of(host_dir, host_name);
}

Resolved resolve(std::string_view dos_name) { return Folders().resolve(dos_name); }

Str dos_form(const std::string& host_path) { return Folders().dos_form(host_path); }

}  // namespace kal::host_names
