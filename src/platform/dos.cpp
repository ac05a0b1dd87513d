// The DOS services on the host: first simple bodies so that everything links.
#include "platform/dos.h"

namespace kal {

struct DosFile::Impl {};

DosFile::DosFile() = default;
DosFile::~DosFile() = default;
bool DosFile::is_open() const { return false; }

Dos::Dos(std::vector<std::string> args) : args_(std::move(args)) {}
Dos::~Dos() = default;

int Dos::io_result() {
  int r = io_;
  io_ = 0;
  return r;
}

void Dos::assign(DosFile& f, const Str& name) { f.name_ = name; }
void Dos::reset(DosFile&, int) { set_io(kErrFileNotFound); }
void Dos::rewrite(DosFile&, int) { set_io(kErrAccessDenied); }
void Dos::reset_text(DosFile&) { set_io(kErrFileNotFound); }
void Dos::rewrite_text(DosFile&) { set_io(kErrAccessDenied); }
void Dos::append_text(DosFile&) { set_io(kErrFileNotFound); }
int Dos::block_read(DosFile&, void*, int) {
  set_io(kErrNotOpen);
  return 0;
}
int Dos::block_write(DosFile&, const void*, int) {
  set_io(kErrNotOpen);
  return 0;
}
Str Dos::read_line(DosFile&) {
  set_io(kErrNotOpen);
  return {};
}
bool Dos::eof(DosFile&) { return true; }
void Dos::write_text(DosFile&, const Str&) { set_io(kErrNotOpen); }
void Dos::writeln_text(DosFile&, const Str&) { set_io(kErrNotOpen); }
void Dos::close(DosFile&) {}
void Dos::erase(DosFile&) { set_io(kErrFileNotFound); }
void Dos::rename(DosFile&, const Str&) { set_io(kErrFileNotFound); }

int Dos::find_first(const Str&, std::uint8_t, SearchRec&) { return kErrNoMoreFiles; }
int Dos::find_next(SearchRec&) { return kErrNoMoreFiles; }
int Dos::get_file_attr(const Str&, std::uint8_t& attr) {
  attr = 0;
  return kErrFileNotFound;
}
std::int64_t Dos::disk_free(int) { return -1; }
int Dos::current_drive() { return 2; }
void Dos::select_disk(int) {}
Str Dos::current_dir(int) { return Str("C:\\"); }
int Dos::chdir(const Str&) { return 0; }

Str Dos::getenv(const Str&) { return {}; }
int Dos::param_count() const {
  return args_.empty() ? 0 : static_cast<int>(args_.size()) - 1;
}
Str Dos::param(int i) const {
  if (i < 0 || i >= static_cast<int>(args_.size())) return {};
  return Str(std::string_view(args_[static_cast<std::size_t>(i)]));
}

int Dos::exec(const Str&, const Str&) { return kErrFileNotFound; }

std::string Dos::host_path(const Str& dos_name) const { return dos_name.str(); }
Str Dos::dos_path(const std::string& host_path) const { return Str(std::string_view(host_path)); }

}  // namespace kal
