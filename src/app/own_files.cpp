#include "app/own_files.h"

#include "app/settings.h"
#include "platform/path_parts.h"
#include "platform/pc.h"
#include "util/file_lookup.h"
#include "util/format.h"
#include "util/found_files.h"
#include "util/target_name.h"

namespace kal {

namespace {

// The settings file a first run will make is named, not there: only a name
// that ends like it can be it, so most names need no full path (whose
// current folder in DOS form has every folder above it read).
bool names_settings_file(const Str& name, const Str& settings_file) {
  const Str file = upcase(Str(dos_name_part(name.view())));
  const Str settings = upcase(Str(dos_name_part(settings_file.view())));
  return file == settings && full_path(name) == full_path(settings_file);
}

}  // namespace

bool is_own_file(const Str& name) {
  // A name with no file yet is the same file as none of them: only the
  // settings file that a first run will make can be it.
  if (!file_exists(name)) return names_settings_file(name, settings_file_name());
  return OwnFiles().contains(name);
}

OwnFiles::OwnFiles() : settings_file_(settings_file_name()) {
  Dos& dos = pc().dos;
  // The files this run uses, as it finds them: the program file and its
  // checksum file as the self-test found them, the others as the run finds
  // them where it looks for them (the current folder, the program's own,
  // then PATH), each looked up once a run and used as found.
  for (const Str& file :
       {Str("kalvisto.ovl"), Str("kalvisto.doc"), Str("KALVISTO.XXX"), Str("comtoexe.exe"), Str("lzexe.exe")}) {
    Str where;
    find_own_file(file, where);
  }
  std::vector<Str> own = own_files_found();
  own.push_back(dos.program_file());
  own.push_back(settings_file_);
  Dos::FileIdentity id;
  for (const Str& file : own)
    if (dos.identify(file, id)) found_.push_back(id);
}

bool OwnFiles::contains(const Str& name, bool there) const {
  Dos::FileIdentity id;
  if (there && pc().dos.identify(name, id))
    for (const Dos::FileIdentity& own : found_)
      if (own == id) return true;
  return names_settings_file(name, settings_file_);
}

}  // namespace kal
