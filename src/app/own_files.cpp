#include "app/own_files.h"

#include "app/settings.h"
#include "platform/path_parts.h"
#include "platform/pc.h"
#include "util/file_lookup.h"
#include "util/format.h"
#include "util/target_name.h"

namespace kal {

bool is_own_file(const Str& name) {
  // A name with no file yet is the same file as none of them: only the
  // settings file that a first run will make can be it. The lookups are
  // spared then, "kalvisto.exe" above all, which is found nowhere and so
  // has every folder on PATH read.
  if (!file_exists(name)) return full_path(name) == full_path(settings_file_name());
  return OwnFiles().contains(name);
}

OwnFiles::OwnFiles() {
  Dos& dos = pc().dos;
  Dos::FileIdentity id;
  if (dos.identify(dos.param(0), id)) found_.push_back(id);
  // Found as the program finds them: the current folder, its own, then PATH.
  for (const Str& file : {Str("kalvisto.exe"), Str("kalvisto.ovl"), Str("kalvisto.doc"), Str("KALVISTO.XXX"),
                          Str("comtoexe.exe"), Str("lzexe.exe")}) {
    Str where;
    if (file_lookup(file, where) && dos.identify(where, id)) found_.push_back(id);
  }
  const Str& settings_file = settings_file_name();
  if (dos.identify(settings_file, id)) found_.push_back(id);
  settings_path_ = full_path(settings_file);
}

bool OwnFiles::contains(const Str& name, bool there) const {
  Dos::FileIdentity id;
  if (there && pc().dos.identify(name, id))
    for (const Dos::FileIdentity& own : found_)
      if (own == id) return true;
  // The settings file a first run will make: only a name that ends like
  // it can be it, so most names need no full path.
  const Str file = upcase(Str(dos_name_part(name.view())));
  const Str settings = upcase(Str(dos_name_part(settings_path_.view())));
  return file == settings && full_path(name) == settings_path_;
}

}  // namespace kal
