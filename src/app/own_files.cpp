#include "app/own_files.h"

#include "app/settings.h"
#include "platform/pc.h"
#include "util/file_lookup.h"

namespace kal {

bool is_own_file(const Str& name) {
  Dos& dos = pc().dos;
  const Str& settings_file = settings_file_name();
  // A name with no file yet is the same file as none of them: only the
  // settings file that a first run will make can be it. The lookups are
  // spared then, "kalvisto.exe" above all, which is found nowhere and so
  // has every folder on PATH read.
  if (!file_exists(name)) return full_path(name) == full_path(settings_file);
  if (dos.same_file(name, dos.param(0))) return true;
  // Found as the program finds them: the current folder, its own, then PATH.
  for (const Str& file : {Str("kalvisto.exe"), Str("kalvisto.ovl"), Str("kalvisto.doc"), Str("KALVISTO.XXX"),
                          Str("comtoexe.exe"), Str("lzexe.exe")}) {
    Str found;
    if (file_lookup(file, found) && dos.same_file(name, found)) return true;
  }
  return dos.same_file(name, settings_file) || full_path(name) == full_path(settings_file);
}

}  // namespace kal
