// The DOS services on the host: the name translation that the other
// services build on. The file variables (with the shared I/O result), the
// host's drive C:, searches, disks, the environment and program starts
// each have a file of their own.
#include "platform/dos/dos.h"

#include "platform/dos/names.h"

namespace kal {

Dos::Dos(std::vector<std::string> args)
    : args_(std::move(args)), folders_(std::make_unique<host_names::Folders>()) {}
Dos::~Dos() = default;

std::string Dos::host_path(const Str& dos_name) const {
  return folders_->resolve(dos_name.view()).path;
}

Str Dos::dos_path(const std::string& host_path) const { return folders_->dos_form(host_path); }

void Dos::forget_folders() { folders_->forget_all(); }

}  // namespace kal
