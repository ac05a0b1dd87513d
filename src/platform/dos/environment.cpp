// The environment and the command line as a DOS program sees them.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include "platform/dos/dos.h"
#include "platform/dos/names.h"

namespace kal {

Str Dos::getenv(const Str& name) {
  std::string key = host_names::dos_upper(name.view());
  if (key == "PATH") {
    // Each host entry in DOS form, so the lookup can join names to it.
    const char* host = std::getenv("PATH");
    if (!host) return {};
    std::string list = host, out;
    for (std::size_t i = 0; i <= list.size();) {
      std::size_t j = list.find(':', i);
      if (j == std::string::npos) j = list.size();
      std::string entry = list.substr(i, j - i);
      i = j + 1;
      if (entry.empty()) continue;  // the current directory is searched first anyway
      // Only whole entries: a cut one would name another directory.
      std::string dos_entry = folders_->dos_form(entry).str();
      if (out.size() + (out.empty() ? 0 : 1) + dos_entry.size() > Str::kMax) break;
      if (!out.empty()) out += ';';
      out += dos_entry;
    }
    return Str(std::string_view(out));
  }
  if (key == "COMSPEC") {
    const char* host = std::getenv("COMSPEC");
    if (host && *host) return Str(std::string_view(host_names::utf8_to_cp437(host).value_or("")));
    return kBuiltinInterpreter;
  }
  const char* value = std::getenv(name.str().c_str());
  if (!value) value = std::getenv(key.c_str());
  if (!value) return {};
  return Str(std::string_view(host_names::utf8_to_cp437(value).value_or(value)));
}

int Dos::param_count() const {
  return args_.empty() ? 0 : static_cast<int>(args_.size()) - 1;
}

Str Dos::param(int i) const {
  if (i < 0 || i > param_count()) return {};
  if (i == 0) {
    // The running program itself, wherever it was started from.
    if (!own_path().empty()) return folders_->dos_form(own_path());
    if (args_.empty()) return {};
    return folders_->dos_form(args_[0]);
  }
  const std::string& a = args_[static_cast<std::size_t>(i)];
  if (auto cp = host_names::utf8_to_cp437(a)) return Str(std::string_view(*cp));
  // A host file whose name has no CP437 spelling is reached by its alias;
  // its bytes as they stand would name another file.
  struct stat st;
  if (!a.empty() && ::stat(a.c_str(), &st) == 0) return folders_->dos_form(a);
  return Str(std::string_view(a));
}

std::optional<Str> Dos::from_host(const std::string& name) const {
  std::optional<std::string> cp = host_names::utf8_to_cp437(name);
  struct stat st;
  if (!cp && !name.empty() && ::stat(name.c_str(), &st) == 0) {
    Str alias = folders_->dos_form(name);
    // A name cut to the string's length would name another file.
    if (alias.size() >= Str::kMax) return std::nullopt;
    return alias;
  }
  const std::string& spelt = cp ? *cp : name;
  if (spelt.size() > Str::kMax) return std::nullopt;
  return Str(std::string_view(spelt));
}

const std::string& Dos::own_path() const {
  if (!own_path_) {
    std::string self(4096, '\0');
    ssize_t n = readlink("/proc/self/exe", self.data(), self.size());
    self.resize(n > 0 && static_cast<std::size_t>(n) < self.size() ? static_cast<std::size_t>(n) : 0);
    own_path_ = std::move(self);
  }
  return *own_path_;
}

Str Dos::program_folder() const {
  if (own_path().empty()) return {};
  Str folder = name_of_host(host_names::parent_of(own_path()));
  // A folder cut to the string's length would name another folder.
  return folder.size() >= Str::kMax ? Str() : folder;
}

Str Dos::program_file() const {
  if (own_path().empty()) return param(0);
  return name_of_host(own_path());
}

Str Dos::name_of_host(const std::string& host_path) const {
  if (!host_path.empty() && host_path[0] == '/') {
    if (std::optional<std::string> cp = host_names::utf8_to_cp437(host_path)) {
      std::string name = "C:" + *cp;
      bool holdable = name.size() < Str::kMax;
      for (std::size_t i = 2; holdable && i < name.size(); ++i) {
        auto c = static_cast<std::uint8_t>(name[i]);
        if (c == '/') {
          name[i] = '\\';
        } else if (c <= ' ' || c == '"' || c == '\\' || c == '*' || c == '?') {
          holdable = false;
        }
      }
      // "." and ".." would be taken as steps, not as names.
      holdable = holdable && name.find("\\.\\") == std::string::npos && name.find("\\..\\") == std::string::npos &&
                 !name.ends_with("\\.") && !name.ends_with("\\..");
      if (holdable) return Str(std::string_view(name));
    }
  }
  return folders_->dos_form(host_path);
}

}  // namespace kal
