#include "app/settings.h"

#include <algorithm>

#include "errors/error_box.h"
#include "platform/path_parts.h"
#include "platform/pc.h"
#include "util/file_lookup.h"
#include "util/target_name.h"

namespace kal {

// The record of this run and the file it came from (or goes to).
struct SettingsState {
  Settings record;
  Str file_name = "KALVISTO.CFG";
};

namespace {

constexpr int kOpenError = 5;  // "Datei konnte nicht geöffnet werden!"

SettingsState& settings_state() { return pc().records.settings.get(); }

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
  dos.bind(f, state.file_name);
  dos.open(f, 1);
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
  const std::size_t dot = target.find('.', dos_name_start(target.view()));
  const Str stem = target.substr(0, dot);
  if (stem.size() <= Settings::kNameField) s.target = stem;
  s.margin = static_cast<std::uint8_t>(margin & 0xFF);

  // A new file beside the old one takes its name only when whole: a
  // failed write leaves the old settings as they were, and runs at once
  // never find the name without a file.
  Dos& dos = pc().dos;
  dos.clear_io_result();
  Settings::Record rec = s.encode();
  DosFile f;
  dos.bind(f, file_name);
  dos.create_replacing(f, Settings::kRecordSize);
  bool saved = dos.io_result() == 0;
  if (saved) {
    int written = dos.block_write(f, rec.data(), 1);
    saved = dos.io_result() == 0 && written == 1;
  }
  if (saved) {
    dos.commit(f);
    saved = dos.io_result() == 0;
  }
  // An uncommitted file goes with f.
  if (!saved) operator_error_box(kOpenError);
}

}  // namespace kal
