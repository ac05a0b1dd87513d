#include "app/own_files.h"

#include <optional>

#include "app/settings.h"
#include "platform/pc.h"
#include "util/file_lookup.h"
#include "util/found_files.h"

namespace kal {

bool is_own_file(const Str& name) {
  Dos& dos = pc().dos;
  const Str& settings_file = settings_file_name();
  // A name with no file yet is the same file as none of them: only the
  // settings file that a first run will make can be it.
  const std::optional<Dos::FileId> target = dos.file_id(name);
  if (!target) return full_path(name) == full_path(settings_file);
  // The files this run uses, as it finds them: the program file and its
  // checksum file as the self-test found them, the others found once a
  // run where the run looks for them (the current folder, the program's
  // own, then PATH); each is held against the target by the host's
  // identity, links followed.
  for (const Str& file :
       {Str("kalvisto.ovl"), Str("kalvisto.doc"), Str("KALVISTO.XXX"), Str("comtoexe.exe"), Str("lzexe.exe")}) {
    Str found;
    find_own_file(file, found);
  }
  std::vector<Str> own = own_files_found();
  own.push_back(dos.param(0));
  own.push_back(settings_file);
  for (const Str& file : own)
    if (dos.file_id(file) == target) return true;
  return full_path(name) == full_path(settings_file);
}

}  // namespace kal
