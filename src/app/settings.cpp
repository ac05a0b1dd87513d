#include "app/settings.h"

#include <algorithm>

#include "errors/error_box.h"
#include "platform/pc.h"
#include "util/file_lookup.h"
#include "util/target_name.h"

namespace kal {

namespace {

constexpr int kOpenError = 5;  // "Datei konnte nicht geöffnet werden!"

constexpr Str kFileName = "KALVISTO.CFG";

// The record of this run and the file it came from (or goes to).
struct SettingsState {
  Settings record;
  Str file_name = kFileName;
};

SettingsState& settings_state() { return pc().state<SettingsState>(); }

void put_field(Settings::Record& r, std::size_t at, const Str& s) {
  std::size_t n = std::min(s.size(), Settings::kNameField);
  r[at] = static_cast<std::uint8_t>(n);
  for (std::size_t i = 0; i < n; ++i) r[at + 1 + i] = s[i];
}

// A field of a record that may be short: only bytes that were read count.
void get_field(const std::uint8_t* bytes, int n, int at, Str& field) {
  if (n <= at) return;
  std::size_t len = std::min<std::size_t>(bytes[at], Settings::kNameField);
  std::size_t have = static_cast<std::size_t>(std::min(n - at - 1, static_cast<int>(len)));
  // A length byte whose characters the file does not hold keeps only those read.
  field = Str(std::string_view(reinterpret_cast<const char*>(bytes + at + 1), have));
}

// Devices, FIFOs and directories are no settings file.
bool plain_file(const Str& name) {
  std::uint8_t attr = 0;
  if (pc().dos.get_file_attr(name, attr) != 0) return true;  // not there yet
  return (attr & (kAttrDirectory | kAttrVolume | kAttrSystem)) == 0;
}

// The new record goes to a file beside the old one first, so a failed
// write leaves the old settings as they were.
Str temp_name_beside(const Str& name) {
  std::size_t cut = name.size();
  for (std::size_t i = name.size(); i-- > 0;) {
    if (name[i] == '\\' || name[i] == '/' || name[i] == ':') break;
    if (name[i] == '.') {
      cut = i;
      break;
    }
  }
  return name.substr(0, cut) + Str(".$$$");
}

// Erase and rename by name; the I/O result is taken here.
void erase_named(const Str& name) {
  Dos& dos = pc().dos;
  DosFile f;
  dos.assign(f, name);
  dos.erase(f);
  dos.clear_io_result();
}

bool rename_named(const Str& from, const Str& to) {
  Dos& dos = pc().dos;
  DosFile f;
  dos.assign(f, from);
  dos.rename(f, to);
  return dos.io_result() == 0;
}

}  // namespace

Settings::Record Settings::encode() const {
  Record r{};
  put_field(r, 0, source);
  put_field(r, 80, target);
  r[160] = margin;
  r[161] = text_attr;
  r[162] = status_attr;
  return r;
}

void Settings::decode(const std::uint8_t* bytes, int n) {
  get_field(bytes, n, 0, source);
  get_field(bytes, n, 80, target);
  if (n > 160) margin = bytes[160];
  if (n > 161) text_attr = bytes[161];
  if (n > 162) status_attr = bytes[162];
}

Settings& settings() { return settings_state().record; }
const Str& settings_file_name() { return settings_state().file_name; }

void read_settings() {
  SettingsState& state = settings_state();
  state = SettingsState{};
  Str found;
  if (!file_lookup(state.file_name, found)) return;
  state.file_name = found;
  if (!plain_file(state.file_name)) {
    operator_error_box(kOpenError);
    return;
  }
  Dos& dos = pc().dos;
  std::uint8_t bytes[Settings::kRecordSize];
  DosFile f;
  dos.assign(f, state.file_name);
  dos.reset(f, 1);
  int n = dos.block_read(f, bytes, Settings::kRecordSize);
  dos.close(f);
  int io = dos.io_result();
  n = std::clamp(n, 0, Settings::kRecordSize);
  state.record.decode(bytes, n);
  if (io != 0 || n < Settings::kRecordSize) operator_error_box(kOpenError);
}

void save_settings(const Str& source, const Str& target, int margin) {
  Settings& s = settings_state().record;
  const Str& file_name = settings_state().file_name;
  // A name longer than its field is not stored cut (that would be another
  // file): the field keeps what it held. The target goes without the
  // extension of its file name; a dot among its folders stays.
  if (source.size() <= Settings::kNameField) s.source = source;
  const std::size_t dot = target.find('.', file_name_start(target));
  const Str stem = target.substr(0, dot);
  if (stem.size() <= Settings::kNameField) s.target = stem;
  s.margin = static_cast<std::uint8_t>(margin & 0xFF);

  Dos& dos = pc().dos;
  dos.clear_io_result();
  if (!plain_file(file_name)) {
    operator_error_box(kOpenError);
    return;
  }
  Settings::Record rec = s.encode();
  Str temp = temp_name_beside(file_name);
  {
    DosFile f;
    dos.assign(f, temp);
    dos.rewrite(f, Settings::kRecordSize);
    int written = dos.block_write(f, rec.data(), 1);
    dos.close(f);
    int io = dos.io_result();
    if (io != 0 || written != 1) {
      erase_named(temp);
      operator_error_box(kOpenError);
      return;
    }
  }
  if (rename_named(temp, file_name)) return;
  // Renaming onto an existing name is refused as on DOS: the old file goes
  // only once the new record is safely on the disk.
  erase_named(file_name);
  if (rename_named(temp, file_name)) return;
  // The old file stays (it may not be erased): the new record must not be
  // left lying beside it.
  erase_named(temp);
  operator_error_box(kOpenError);
}

}  // namespace kal
