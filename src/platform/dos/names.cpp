#include "platform/dos/names.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <set>

#include "platform/cp437.h"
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

// The host name in CP437 with every unrepresentable character as "_":
// the raw material of an alias.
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

bool is_83_char(unsigned char c) {
  if (c <= 32 || c == 127) return false;
  return std::string_view("\"*+,./:;<=>?[\\]|").find(static_cast<char>(c)) == std::string_view::npos;
}

// Characters kept in an alias: valid ones upper-cased, others as "_".
std::string alias_part(std::string_view s, std::size_t max) {
  std::string out;
  for (unsigned char c : s) {
    if (out.size() == max) break;
    if (c == ' ' || c == '.') continue;
    out += is_83_char(c) ? static_cast<char>(dos_upper(c)) : '_';
  }
  return out;
}

std::string make_alias(const std::string& host, const std::set<std::string>& taken) {
  std::string cp = lossy_cp437(host);
  std::size_t start = cp.find_first_not_of('.');
  if (start == std::string::npos) start = cp.size();
  std::string_view rest(cp);
  rest.remove_prefix(start);
  std::size_t dot = rest.rfind('.');
  std::string base = alias_part(rest.substr(0, dot), 8);
  std::string ext = dot == std::string_view::npos ? std::string() : alias_part(rest.substr(dot + 1), 3);
  if (base.empty()) base = "_";
  for (int n = 1;; ++n) {
    std::string suffix = "~" + std::to_string(n);
    std::string name = base.substr(0, 8 - suffix.size()) + suffix;
    if (!ext.empty()) name += "." + ext;
    if (!taken.count(name)) return name;
  }
}

bool exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

bool is_dir(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool is_sep(char c) { return c == '\\' || c == '/'; }

}  // namespace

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

std::vector<Entry> list_dir(const std::string& host_dir) {
  std::vector<Entry> entries;
  std::unique_ptr<DIR, int (*)(DIR*)> d(opendir(host_dir.c_str()), closedir);
  if (!d) return entries;
  while (dirent* e = readdir(d.get())) {
    std::string n = e->d_name;
    if (n == "." || n == "..") continue;
    entries.push_back({std::move(n), {}});
  }
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.host < b.host; });
  // Valid 8.3 names first, in sorted order, so the first of names that
  // collide when upper-cased keeps its name (an all-capital spelling sorts
  // first); everything else then gets the lowest free alias.
  std::set<std::string> taken;
  for (Entry& e : entries) {
    auto cp = utf8_to_cp437(e.host);
    if (!cp || !is_valid_83(*cp)) continue;
    std::string up = dos_upper(*cp);
    if (taken.insert(up).second) e.dos = up;
  }
  for (Entry& e : entries) {
    if (!e.dos.empty()) continue;
    e.dos = make_alias(e.host, taken);
    taken.insert(e.dos);
  }
  return entries;
}

std::optional<std::string> match_component(const std::string& host_dir, std::string_view cp437) {
  if (cp437.empty() || cp437.find('\0') != std::string_view::npos) return std::nullopt;
  std::string spelled = cp437_to_utf8(cp437);
  if (exists(join(host_dir, spelled))) return spelled;
  // Without regard to case: of several spellings the one sorting first,
  // which is also the one whose DOS name this is (see list_dir).
  std::string up = dos_upper(cp437);
  std::optional<std::string> best;
  {
    std::unique_ptr<DIR, int (*)(DIR*)> d(opendir(host_dir.c_str()), closedir);
    if (!d) return std::nullopt;
    while (dirent* e = readdir(d.get())) {
      std::string_view n = e->d_name;
      if (n == "." || n == ".." || n.size() < cp437.size() || n.size() > 3 * cp437.size()) continue;
      auto cp = utf8_to_cp437(n);
      if (cp && dos_upper(*cp) == up && (!best || n < *best)) best = std::string(n);
    }
  }
  if (best) return best;
  // Only an alias is left, and every alias holds a "~".
  if (up.find('~') == std::string::npos) return std::nullopt;
  for (const Entry& e : list_dir(host_dir))
    if (e.dos == up) return e.host;
  return std::nullopt;
}

std::string dos_name_of(const std::string& host_dir, const std::string& host_name) {
  for (const Entry& e : list_dir(host_dir))
    if (e.host == host_name) return e.dos;
  // Not there (yet): the name as it would be typed.
  return dos_upper(lossy_cp437(host_name));
}

std::string join(const std::string& dir, const std::string& name) {
  if (dir.empty() || dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

std::string parent_of(const std::string& host_path) {
  std::size_t slash = host_path.find_last_of('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return host_path.substr(0, slash);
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

Resolved resolve(std::string_view name) {
  Resolved r;
  if (name.size() >= 2 && name[1] == ':') {
    if (dos_upper(static_cast<std::uint8_t>(name[0])) != 'C') {
      r.status = 3;
      return r;
    }
    name.remove_prefix(2);
  }
  std::string cur = !name.empty() && is_sep(name[0]) ? std::string("/") : host_cwd();
  std::vector<std::string_view> parts;
  for (std::size_t i = 0; i < name.size();) {
    std::size_t j = i;
    while (j < name.size() && !is_sep(name[j])) ++j;
    if (j > i) parts.push_back(name.substr(i, j - i));
    i = j + 1;
  }
  for (std::size_t k = 0; k < parts.size(); ++k) {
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
    cur = join(cur, *m);
    if (!last && !is_dir(cur)) {
      r.status = 3;
      r.path = cur;
      return r;
    }
  }
  r.path = cur;
  return r;
}

Str dos_form(const std::string& host_path) {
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

}  // namespace kal::host_names
