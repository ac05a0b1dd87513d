#pragma once
// The program's own files, which a pager file must never replace: the
// program itself, kalvisto.ovl, kalvisto.doc, KALVISTO.XXX, the two
// companion programs and the settings file.
#include <vector>

#include "platform/dos/dos.h"
#include "platform/dos_string.h"

namespace kal {

// True when name is one of them: the same file by the host's word (links
// followed, however spelled), or, for the settings file that a first run
// will make, the same full name.
bool is_own_file(const Str& name);

// The same files found once, for a command that holds many names against
// them: the lookups along PATH are made once, not once a name.
class OwnFiles {
 public:
  OwnFiles();
  // there: whether the name is a file now (a new name can only be the
  // settings file, which a first run makes).
  bool contains(const Str& name, bool there = true) const;

 private:
  std::vector<Dos::FileIdentity> found_;
  Str settings_file_;  // the settings file's name, which may not exist yet
};

}  // namespace kal
