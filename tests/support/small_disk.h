#pragma once
// A small file system of the test's own: a tmpfs of a given size mounted on
// a temporary folder, where the test may mount one (root, and a kernel
// that lets it); gone again with the object. A test that needs it skips
// when it cannot be had.
#include <sys/mount.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace kal::test {

class SmallDisk {
 public:
  explicit SmallDisk(std::size_t bytes) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "kdXXXXXX").string();
    if (!mkdtemp(tmpl.data())) return;
    path = tmpl;
    std::string options = "size=" + std::to_string(bytes) + ",mode=0777";
    mounted_ = ::mount("tmpfs", path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(path.c_str(), MNT_DETACH);
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool mounted() const { return mounted_; }
  std::filesystem::path operator/(const std::string& name) const { return path / name; }

  std::filesystem::path path;

 private:
  bool mounted_ = false;
};

}  // namespace kal::test
