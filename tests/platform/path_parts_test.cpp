// A path's folder and name parts, in DOS and host form.
#include "platform/path_parts.h"

#include <gtest/gtest.h>

#include <string_view>

namespace kal {
namespace {

struct Parts {
  std::string_view path, folder_part, name, folder;
};

TEST(PathParts, DosForm) {
  const Parts cases[] = {
      {"C:\\OUT\\BRIEF.COM", "C:\\OUT\\", "BRIEF.COM", "C:\\OUT"},
      {"C:\\BRIEF.COM", "C:\\", "BRIEF.COM", "C:\\"},
      {"\\BRIEF.COM", "\\", "BRIEF.COM", "\\"},
      {"C:BRIEF.COM", "C:", "BRIEF.COM", "C:"},
      {"C:", "C:", "", "C:"},
      {"SUB\\*.TXT", "SUB\\", "*.TXT", "SUB"},
      {"BRIEF", "", "BRIEF", ""},
      {"", "", "", ""},
      // "/" separates as "\" does: a Linux path typed by the user.
      {"/home/ann/brief.txt", "/home/ann/", "brief.txt", "/home/ann"},
      {"C:\\OUT\\", "C:\\OUT\\", "", "C:\\OUT"},
      // A ":" past the drive belongs to the name, as names resolve it.
      {"notes:2024.txt", "", "notes:2024.txt", ""},
      {"C:\\OUT\\a:b", "C:\\OUT\\", "a:b", "C:\\OUT"},
  };
  for (const Parts& c : cases) {
    EXPECT_EQ(dos_folder_part(c.path), c.folder_part) << c.path;
    EXPECT_EQ(dos_name_part(c.path), c.name) << c.path;
    EXPECT_EQ(dos_folder(c.path), c.folder) << c.path;
  }
}

TEST(PathParts, HostForm) {
  const Parts cases[] = {
      {"/home/ann/brief.txt", "/home/ann/", "brief.txt", "/home/ann"},
      {"/brief.txt", "/", "brief.txt", "/"},
      {"brief.txt", "", "brief.txt", ""},
      {"out/brief.txt", "out/", "brief.txt", "out"},
      {"/home/ann/", "/home/ann/", "", "/home/ann"},
      {"C:\\OUT\\X", "", "C:\\OUT\\X", ""},  // a backslash is a host name's own
  };
  for (const Parts& c : cases) {
    EXPECT_EQ(host_folder_part(c.path), c.folder_part) << c.path;
    EXPECT_EQ(host_name_part(c.path), c.name) << c.path;
    EXPECT_EQ(host_folder(c.path), c.folder) << c.path;
  }
}

}  // namespace
}  // namespace kal
