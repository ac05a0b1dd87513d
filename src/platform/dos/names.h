#pragma once
// DOS names on the host file system. Drive C: is the host's "/"; "\" and
// "/" both separate components; each component is found without regard to
// letter case, an exact-case match winning. A host name that is no valid
// 8.3 name, or that collides with another when upper-cased, is shown under
// an alias such as MYLONG~1.TXT, and the alias leads back to it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_string.h"

namespace kal::host_names {

// Host names are UTF-8; the program's are CP437.
std::string cp437_to_utf8(std::string_view cp437);
// Nothing when a character has no printable CP437 code (or the bytes are
// no UTF-8): such a name can only be reached through its alias.
std::optional<std::string> utf8_to_cp437(std::string_view utf8);

// Upper case as the DOS country table has it: a-z and the CP437 letters
// with an upper-case form (umlauts and a few more).
std::uint8_t dos_upper(std::uint8_t c);
std::string dos_upper(std::string_view s);

bool is_valid_83(std::string_view cp437);
bool has_wildcards(std::string_view s);

// One directory's entries ("." and ".." left out), sorted by host name,
// each with the DOS name that searches show.
struct Entry {
  std::string host;  // the name on the host
  std::string dos;   // 8.3, upper case, CP437
};
std::vector<Entry> list_dir(const std::string& host_dir);

// The host name of the entry in host_dir that a DOS component names:
// the exact spelling first, then the DOS name (aliases included), then the
// long name without regard to case.
std::optional<std::string> match_component(const std::string& host_dir, std::string_view cp437);

// The DOS name that searches show for one entry of a directory.
std::string dos_name_of(const std::string& host_dir, const std::string& host_name);

std::string join(const std::string& dir, const std::string& name);
std::string parent_of(const std::string& host_path);
std::string host_cwd();

// A DOS name resolved on the host.
struct Resolved {
  int status = 0;    // 0 exists, 2 last component missing, 3 path not found
  std::string path;  // host path; a missing last component keeps the spelling given
};
// "" is the current directory. A drive other than C: is path not found.
Resolved resolve(std::string_view dos_name);

// The DOS form of a host path: "C:\HOME\ANN\MYLONG~1.TXT".
Str dos_form(const std::string& host_path);

}  // namespace kal::host_names
