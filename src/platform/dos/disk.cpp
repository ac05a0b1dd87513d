// Drives and directories: the host is drive C:, the only one there is.
#include <sys/statvfs.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos/dos.h"
#include "platform/dos/names.h"

namespace kal {

namespace {

constexpr std::int64_t kMaxDosFree = 2147483647;
constexpr int kDriveC = 3;  // 1 = A:

}  // namespace

namespace {

std::int64_t free_at(const std::string& host_path) {
  struct statvfs vfs;
  if (statvfs(host_path.c_str(), &vfs) != 0) return -1;
  auto bytes = static_cast<unsigned long long>(vfs.f_bavail) * vfs.f_frsize;
  return bytes > static_cast<unsigned long long>(kMaxDosFree) ? kMaxDosFree : static_cast<std::int64_t>(bytes);
}

}  // namespace

std::int64_t Dos::disk_free(int drive) {
  if (drive != 0 && drive != kDriveC) return -1;
  if (free_space_override) return free_space_override(drive);
  // The file system the program works in: where the current directory is.
  return free_at(".");
}

std::int64_t Dos::disk_free_at(const Str& name) {
  std::string_view v = name.view();
  if (v.size() >= 2 && v[1] == ':' && host_names::dos_upper(static_cast<std::uint8_t>(v[0])) != 'C') return -1;
  if (free_space_override) return free_space_override(kDriveC);
  std::string path = folders_->resolve(v).path;
  if (path.empty()) path = host_names::host_cwd();
  struct stat st;
  while (stat(path.c_str(), &st) != 0 && path != "/") path = host_names::parent_of(path);
  return free_at(path);
}

int Dos::current_drive() { return kDriveC - 1; }

void Dos::select_disk(int) {}  // there is no other drive to select

Str Dos::current_dir(int drive) {
  if (drive != 0 && drive != kDriveC) {
    if (drive < 1 || drive > 26) drive = kDriveC;
    Str root;
    root += static_cast<char>('A' + drive - 1);
    return root + Str(":\\");
  }
  return folders_->dos_form(host_names::host_cwd());
}

int Dos::chdir(const Str& path) {
  if (path.empty()) return 0;
  std::string_view v = path.view();
  if (v.size() >= 2 && v[1] == ':') {
    int drive = host_names::dos_upper(static_cast<std::uint8_t>(v[0])) - 'A';
    select_disk(drive);
    if (drive != current_drive()) return kErrInvalidDrive;
    if (v.size() == 2) return 0;
  }
  auto r = folders_->resolve(v);
  if (r.status) return kErrPathNotFound;
  struct stat st;
  if (stat(r.path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return kErrPathNotFound;
  if (::chdir(r.path.c_str()) != 0) return errno == EACCES ? kErrAccessDenied : kErrPathNotFound;
  return 0;
}

}  // namespace kal
