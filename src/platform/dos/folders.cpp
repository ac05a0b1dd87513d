// What one run knows of its folders: each is read from the host once, its
// names are found without regard to case through a key of their upper-case
// form, and its DOS names are made only when a search or an alias needs
// them, so a folder of many thousand names costs little.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <ctime>
#include <deque>
#include <string_view>
#include <utility>

#include "platform/dos/aliases.h"
#include "platform/dos/names.h"
#include "platform/path_parts.h"

namespace kal::host_names {

namespace {

bool exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

bool same_time(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

bool before(const timespec& a, const timespec& b) {
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// Whether a host name is up, a DOS name in upper case, without regard to
// case. Most names are ASCII and are compared as they stand.
bool same_upper(std::string_view host, std::string_view up) {
  if (host.size() < up.size() || host.size() > 3 * up.size()) return false;
  if (host.size() == up.size()) {
    std::size_t i = 0;
    for (; i < host.size(); ++i) {
      auto b = static_cast<std::uint8_t>(host[i]);
      if (b >= 0x80) break;
      if (dos_upper(b) != static_cast<std::uint8_t>(up[i])) return false;
    }
    if (i == host.size()) return true;
  } else if (std::all_of(host.begin(), host.end(), [](char c) { return static_cast<std::uint8_t>(c) < 0x80; })) {
    return false;
  }
  auto cp = utf8_to_cp437(host);
  return cp && dos_upper(*cp) == up;
}

// A hash of a name's upper-case CP437 form, so that a lookup compares
// numbers first; kNoKey for a name that has no CP437 form. ASCII names,
// the most, are taken eight bytes at a time.
constexpr std::uint32_t kNoKey = 0;
constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

std::uint64_t mix(std::uint64_t h, std::uint64_t w) {
  h = (h ^ w) * 0x9E3779B97F4A7C15ull;
  return h ^ (h >> 29);
}

std::uint32_t key_end(std::uint64_t h, std::size_t size) {
  h = mix(h, size);
  auto k = static_cast<std::uint32_t>(h ^ (h >> 32));
  return k == kNoKey ? 1 : k;
}

// Up to eight bytes, the rest zero.
std::uint64_t load(std::string_view s, std::size_t at) {
  std::uint64_t w = 0;
  if (s.size() - at >= 8) {
    std::memcpy(&w, s.data() + at, 8);
  } else {
    for (std::size_t i = s.size(); i-- > at;) w = w << 8 | static_cast<std::uint8_t>(s[i]);
  }
  return w;
}

// Eight ASCII bytes with a to z upper-cased, as dos_upper does.
std::uint64_t upper8(std::uint64_t w) {
  std::uint64_t from_a = (w + 0x1F1F1F1F1F1F1F1Full) & kHighBits;  // the bytes from 0x61 up
  std::uint64_t past_z = (w + 0x0505050505050505ull) & kHighBits;  // the bytes from 0x7B up
  return w - ((from_a & ~past_z) >> 2);                              // 0x20 off each letter
}

std::uint32_t key_of_upper(std::string_view up) {
  std::uint64_t h = 0;
  for (std::size_t i = 0; i < up.size(); i += 8) h = mix(h, load(up, i));
  return key_end(h, up.size());
}

std::uint32_t key_of_host(std::string_view utf8) {
  std::uint64_t h = 0, seen = 0;
  for (std::size_t i = 0; i < utf8.size(); i += 8) {
    std::uint64_t w = load(utf8, i);
    seen |= w;
    h = mix(h, upper8(w));
  }
  if (!(seen & kHighBits)) return key_end(h, utf8.size());
  auto cp = utf8_to_cp437(utf8);  // beyond ASCII the CP437 form counts
  return cp ? key_of_upper(dos_upper(*cp)) : kNoKey;
}

// Each folder known as host_dir: a folder may be known under more than one
// path (links, "." and "..").
template <class Known, class F>
void for_each_known(Known& known, const std::string& host_dir, const struct stat* st, F&& f) {
  for (auto& [path, folder] : known)
    if (path == host_dir || (st && folder->dev == st->st_dev && folder->ino == st->st_ino)) f(path, *folder);
}

// The names of a folder as read and as the program made them since:
// shared with the namings made from them, which a search may hold on to
// after the folder has been read again.
struct NameStore {
  std::string read;               // each name ended by a NUL
  std::deque<std::string> added;  // a deque, so the names stay where they are
};

}  // namespace

struct Folders::Folder {
  dev_t dev = 0;
  ino_t ino = 0;
  timespec mtime{}, ctime{};
  // A folder that changed within the clock tick in which it was read may
  // change again in that tick without a new time: the next question that
  // needs it current reads it again.
  bool unsure = true;
  std::shared_ptr<NameStore> store = std::make_shared<NameStore>();
  std::vector<std::string_view> names;  // into the store
  std::vector<std::uint32_t> keys;      // of the names, made when one is first looked up
  // What the host said of each name's kind when the folder was read
  // (DT_DIR, DT_REG, ...), so a list of names needs no look at each entry;
  // DT_UNKNOWN for a name the program made since.
  std::vector<unsigned char> kinds;
  // The DOS names, made as a search or an alias asks for them, and made
  // anew after a change.
  std::shared_ptr<Naming> naming;

  const std::shared_ptr<Naming>& named() {
    if (!naming) naming = std::make_shared<Naming>(names, store);
    return naming;
  }

  const std::vector<std::uint32_t>& name_keys() {
    if (keys.size() != names.size()) {
      keys.clear();
      keys.reserve(names.size());
      for (std::string_view n : names) keys.push_back(key_of_host(n));
    }
    return keys;
  }

  // Calls f with the index of each name whose key is key. The first few
  // questions look at every key; after them the keys are kept in order, so
  // that the many questions of a browser's page cost little each.
  template <class F>
  void each_with_key(std::uint32_t key, F f) {
    const std::vector<std::uint32_t>& k = name_keys();
    if (by_key.size() != names.size() && ++questions > kQuestionsBeforeOrder) {
      by_key.resize(names.size());
      for (std::uint32_t i = 0; i < by_key.size(); ++i) by_key[i] = i;
      std::sort(by_key.begin(), by_key.end(), [&](std::uint32_t a, std::uint32_t b) { return k[a] < k[b]; });
    }
    if (by_key.size() == names.size()) {
      auto first = std::lower_bound(by_key.begin(), by_key.end(), key, [&](std::uint32_t i, std::uint32_t v) { return k[i] < v; });
      for (auto it = first; it != by_key.end() && k[*it] == key; ++it) f(*it);
    } else {
      for (std::size_t i = 0; i < k.size(); ++i)
        if (k[i] == key) f(i);
    }
  }
  static constexpr int kQuestionsBeforeOrder = 32;
  std::vector<std::uint32_t> by_key;  // indices of the names in the order of their keys
  int questions = 0;

  // Whether the folder holds this very host name.
  bool holds(const std::string& host) {
    bool found = false;
    each_with_key(key_of_host(host), [&](std::size_t i) { found = found || names[i] == host; });
    return found;
  }

  // The host name for a DOS component: its own spelling first; else, by its
  // upper-case form up, a long name or an 8.3 name without regard to case,
  // of several the one sorting first; else an alias.
  std::optional<std::string> match(const std::string& spelled, const std::string& up) {
    if (holds(spelled)) return spelled;
    const std::string_view* best = nullptr;
    each_with_key(key_of_upper(up), [&](std::size_t i) {
      if (same_upper(names[i], up) && (!best || names[i] < *best)) best = &names[i];
    });
    if (best) return std::string(*best);
    // Every alias holds a "~".
    if (up.find('~') == std::string::npos) return std::nullopt;
    const Entry* e = named()->with_dos(up);
    return e ? std::optional<std::string>(e->host) : std::nullopt;
  }

  // Nothing when the folder has no such entry.
  std::optional<std::string> dos_name(const std::string& host) {
    // A valid 8.3 name is its own DOS name unless a spelling that sorts
    // before it has that name: the whole folder need not be named for it.
    if (auto cp = utf8_to_cp437(host); cp && is_valid_83(*cp)) {
      std::string up = dos_upper(*cp);
      bool here = false, first = true;
      each_with_key(key_of_upper(up), [&](std::size_t i) {
        if (names[i] == host) {
          here = true;
        } else if (names[i] < host && same_upper(names[i], up)) {
          first = false;
        }
      });
      if (first) return here ? std::optional<std::string>(std::move(up)) : std::nullopt;
    }
    const Entry* e = named()->with_host(host);
    return e ? std::optional<std::string>(e->dos) : std::nullopt;
  }

  // The program made or removed an entry; now is the folder after it,
  // when the host could say.
  void change(const std::string& name, bool made, const struct stat* now) {
    if (now) {
      mtime = now->st_mtim;
      ctime = now->st_ctim;
    } else {
      unsure = true;
    }
    auto it = std::find(names.begin(), names.end(), name);
    if (made == (it != names.end())) return;
    const bool keyed = keys.size() == names.size();
    if (made) {
      names.emplace_back(store->added.emplace_back(name));
      kinds.push_back(DT_UNKNOWN);
      if (keyed) keys.push_back(key_of_host(name));
    } else {
      auto at = static_cast<std::size_t>(it - names.begin());
      names[at] = names.back();
      names.pop_back();
      kinds[at] = kinds.back();
      kinds.pop_back();
      if (keyed) {
        keys[at] = keys.back();
        keys.pop_back();
      }
    }
    naming.reset();
    by_key.clear();
  }

  // now: the folder as the host tells it at this moment, when the caller
  // has just asked; else it is asked here.
  bool may_have_changed(const std::string& host_dir, const struct stat* now = nullptr) const {
    struct stat st;
    if (unsure || (!now && stat(host_dir.c_str(), &st) != 0)) return true;
    if (!now) now = &st;
    return now->st_dev != dev || now->st_ino != ino || !same_time(now->st_mtim, mtime) ||
           !same_time(now->st_ctim, ctime);
  }
};

Folders::Folders() = default;
Folders::~Folders() = default;

Folders::Folder* Folders::read(const std::string& host_dir) {
  known_.erase(host_dir);
  // The clock that stamps the host's changes, read before the folder is.
  timespec tick{};
  clock_gettime(CLOCK_REALTIME_COARSE, &tick);
  // Read by its descriptor, not through a directory stream: the stream
  // would ask the host for the folder's details once more before reading.
  const int fd = ::open(host_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return nullptr;  // asked again next time: it may be readable then
  auto f = std::make_unique<Folder>();
  std::string& all = f->store->read;
  alignas(8) char buf[32 * 1024];
  ssize_t got;
  while ((got = getdents64(fd, buf, sizeof buf)) > 0) {
    for (ssize_t at = 0; at < got;) {
      dirent64 e;
      std::memcpy(&e, buf + at, offsetof(dirent64, d_name));
      std::string_view n(buf + at + offsetof(dirent64, d_name));
      at += e.d_reclen;
      if (n == "." || n == "..") continue;
      all.push_back(static_cast<char>(e.d_type));
      all.append(n).push_back('\0');
    }
  }
  for (std::size_t at = 0; at < all.size();) {
    std::size_t end = all.find('\0', at + 1);
    std::string_view name(all.data() + at + 1, end - at - 1);
    f->names.push_back(name);
    f->kinds.push_back(static_cast<unsigned char>(all[at]));
    at = end + 1;
  }
  // The times after the reading: a change while it went on is a change
  // within its tick, or later.
  struct stat st;
  if (got == 0 && fstat(fd, &st) == 0) {
    f->dev = st.st_dev;
    f->ino = st.st_ino;
    f->mtime = st.st_mtim;
    f->ctime = st.st_ctim;
    f->unsure = !before(st.st_mtim, tick) || !before(st.st_ctim, tick);
  }
  ::close(fd);
  return known_.emplace(host_dir, std::move(f)).first->second.get();
}

Folders::Folder* Folders::folder(const std::string& host_dir) {
  auto known = known_.find(host_dir);
  return known != known_.end() ? known->second.get() : read(host_dir);
}

Folders::Folder* Folders::reread_if_changed(const std::string& host_dir) {
  auto known = known_.find(host_dir);
  if (known != known_.end() && !known->second->may_have_changed(host_dir)) return nullptr;
  return read(host_dir);
}

std::shared_ptr<Naming> Folders::entries(const std::string& host_dir) {
  // A search shows the folder as it is now.
  Folder* f = reread_if_changed(host_dir);
  if (!f) f = folder(host_dir);
  if (!f) return std::make_shared<Naming>(std::vector<std::string_view>(), nullptr);
  return f->named();
}

std::optional<std::string> Folders::match_component(const std::string& host_dir, std::string_view cp437) {
  if (cp437.empty() || cp437.find('\0') != std::string_view::npos) return std::nullopt;
  std::string spelled = cp437_to_utf8(cp437);
  std::string up = dos_upper(cp437);
  auto known = known_.find(host_dir);
  if (known == known_.end()) {
    // A name spelled as on the host needs no reading of its folder.
    if (exists(join(host_dir, spelled))) return spelled;
    Folder* f = read(host_dir);
    return f ? f->match(spelled, up) : std::nullopt;  // read just now, so current
  }
  // A folder once read answers every question about the names it holds,
  // without asking the host again.
  if (auto m = known->second->match(spelled, up)) return m;
  // Not there when the folder was read: it may have come since.
  if (Folder* now = reread_if_changed(host_dir)) return now->match(spelled, up);
  return std::nullopt;
}

std::string Folders::dos_name_of(const std::string& host_dir, const std::string& host_name) {
  if (Folder* f = folder(host_dir)) {
    if (auto dos = f->dos_name(host_name)) return *dos;
    // On the host, yet not among the names read: the folder has changed.
    if (exists(join(host_dir, host_name)))
      if (Folder* now = read(host_dir))
        if (auto dos = now->dos_name(host_name)) return *dos;
  }
  // Not there (yet): the name as it would be typed.
  return dos_upper(lossy_cp437(host_name));
}

void Folders::will_change(const std::string& host_path) {
  // Whatever else changed the folder since it was read would be hidden by
  // the time of the program's own change: such a folder is read again.
  std::string dir = parent_of(host_path);
  struct stat st;
  bool identified = stat(dir.c_str(), &st) == 0;
  std::vector<std::string> stale;
  for_each_known(known_, dir, identified ? &st : nullptr, [&](const std::string& path, const auto& f) {
    // Every folder met here is this one (by name, or by device and inode).
    if (f.may_have_changed(path, identified ? &st : nullptr)) stale.push_back(path);
  });
  for (const std::string& path : stale) known_.erase(path);
}

void Folders::change(const std::string& host_path, bool made) {
  std::string dir = parent_of(host_path);
  std::string name(host_name_part(host_path));
  if (name.empty()) return;
  struct stat st;
  bool identified = stat(dir.c_str(), &st) == 0;
  for_each_known(known_, dir, identified ? &st : nullptr,
                 [&](const std::string&, auto& f) { f.change(name, made, identified ? &st : nullptr); });
}

unsigned char Folders::kind_of(const std::string& host_dir, std::string_view host) const {
  auto f = known_.find(host_dir);
  if (f == known_.end()) return DT_UNKNOWN;
  Folder& folder = *f->second;
  unsigned char kind = DT_UNKNOWN;
  folder.each_with_key(key_of_host(host), [&](std::size_t i) {
    if (folder.names[i] == host) kind = folder.kinds[i];
  });
  return kind;
}

void Folders::created(const std::string& host_path) { change(host_path, true); }
void Folders::erased(const std::string& host_path) { change(host_path, false); }
void Folders::forget_all() { known_.clear(); }

bool Folders::refresh(const std::string& host_dir) {
  auto known = known_.find(host_dir);
  if (known == known_.end() || !known->second->may_have_changed(host_dir)) return false;
  read(host_dir);
  return true;
}

}  // namespace kal::host_names
