#pragma once
// DOS names on the host file system. Drive C: is the host's "/"; "\" and
// "/" both separate components; each component is found without regard to
// letter case, an exact-case match winning. A host name that is no valid
// 8.3 name, or that collides with another when upper-cased, is shown under
// an alias such as MYLONG~1.TXT, and the alias leads back to it.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/dos_string.h"

namespace kal::host_names {

class Naming;  // aliases.h

// Host names are UTF-8; the program's are CP437.
std::string cp437_to_utf8(std::string_view cp437);
// Nothing when a character has no printable CP437 code (or the bytes are
// no UTF-8): such a name can only be reached through its alias.
std::optional<std::string> utf8_to_cp437(std::string_view utf8);
// The host name in CP437 with every character that has no code there as
// "_": the raw material of an alias.
std::string lossy_cp437(std::string_view utf8);

// Upper case as the DOS country table has it: a-z and the CP437 letters
// with an upper-case form (umlauts and a few more).
std::uint8_t dos_upper(std::uint8_t c);
std::string dos_upper(std::string_view s);

bool is_83_char(std::uint8_t c);  // a character an 8.3 name may hold
bool is_valid_83(std::string_view cp437);
bool has_wildcards(std::string_view s);

// One directory's entry ("." and ".." are no entries), with the DOS name
// that searches show.
struct Entry {
  std::string host;  // the name on the host
  std::string dos;   // 8.3, upper case, CP437
};

// A DOS name resolved on the host.
struct Resolved {
  int status = 0;    // 0 exists, 2 last component missing, 3 path not found
  std::string path;  // host path; a missing last component keeps the spelling given
};

// The folders that one run of the program knows. Each is read from the
// host when it is first needed and then kept: what the program itself
// creates, renames or erases there is entered as it happens, and a program
// it starts, or the user's Ctrl-F10 in the file browser, has every folder
// read anew. A name that is not there, and every search, first look at the
// folder's time of change, so a file copied in from outside while the
// program waits is found under any spelling. The DOS names (aliases.h) are
// made only as far as a search or a name asks for them.
class Folders {
 public:
  Folders();
  ~Folders();
  Folders(const Folders&) = delete;
  Folders& operator=(const Folders&) = delete;

  // The folder's entries in the order of the host names, as a search walks
  // them. A search under way keeps its entries while the folder changes.
  std::shared_ptr<Naming> entries(const std::string& host_dir);

  // The host name of the entry in host_dir that a DOS component names:
  // the exact spelling first, then the DOS name or the long name without
  // regard to case (of several spellings the one sorting first, which is
  // also the one whose DOS name this is), then the alias.
  std::optional<std::string> match_component(const std::string& host_dir, std::string_view cp437);

  // The DOS name that searches show for one entry of a directory.
  std::string dos_name_of(const std::string& host_dir, const std::string& host_name);
  // The entry's kind as the host told it when the folder was read (DT_DIR,
  // DT_REG, ...); DT_UNKNOWN when it did not, or for an entry made since.
  unsigned char kind_of(const std::string& host_dir, std::string_view host) const;

  // "" is the current directory. A drive other than C: is path not found.
  Resolved resolve(std::string_view dos_name);

  // The DOS form of a host path: "C:\HOME\ANN\MYLONG~1.TXT".
  Str dos_form(const std::string& host_path);

  // The program is about to make or remove the entry at host_path, and
  // then has made or removed it.
  void will_change(const std::string& host_path);
  void created(const std::string& host_path);
  void erased(const std::string& host_path);
  // Every folder is read anew when it is next needed.
  void forget_all();
  // A name answered from what was read of host_dir has no entry on the
  // host: true when the folder may have changed since, and is read anew,
  // so that asking again finds what a fresh reading finds.
  bool refresh(const std::string& host_dir);

 private:
  struct Folder;
  Folder* read(const std::string& host_dir);     // from the host, now
  Folder* folder(const std::string& host_dir);   // as known, read when first needed
  // Read again when it may have changed since; nothing when it has not.
  Folder* reread_if_changed(const std::string& host_dir);
  void change(const std::string& host_path, bool made);
  std::unordered_map<std::string, std::unique_ptr<Folder>> known_;
};

// The same for a single question, each reading the folders it needs
// afresh: for the companion programs and the tests.
std::vector<Entry> list_dir(const std::string& host_dir);
std::optional<std::string> match_component(const std::string& host_dir, std::string_view cp437);
std::string dos_name_of(const std::string& host_dir, const std::string& host_name);
Resolved resolve(std::string_view dos_name);
Str dos_form(const std::string& host_path);

std::string join(const std::string& dir, const std::string& name);
// The folder that holds a host path (path_parts.h), "/" for a bare name:
// the paths here are absolute.
std::string parent_of(const std::string& host_path);
std::string host_cwd();

}  // namespace kal::host_names
