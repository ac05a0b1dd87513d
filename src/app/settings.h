#pragma once
// The settings file KALVISTO.CFG: the last source and target names, the
// left margin and the two colour attributes of the pager file, kept between
// runs as one 163-byte record.
#include <array>
#include <cstdint>

#include "platform/dos_string.h"
#include "platform/pc_codes.h"

namespace kal {

struct Settings {
  static constexpr int kRecordSize = 163;
  static constexpr std::size_t kNameField = 79;

  Str source;                      // at most 79 characters
  Str target;                      // at most 79, without its extension
  std::uint8_t margin = 1;
  std::uint8_t text_attr = attr::kWhite;
  std::uint8_t status_attr = attr::kBlackOnGrey;

  using Record = std::array<std::uint8_t, kRecordSize>;
  Record encode() const;
  // Lays the bytes over the record; n bytes are valid (a short file).
  // A length byte above 79 is taken as 79; no field is read past its end.
  void decode(const std::uint8_t* bytes, int n);
};

// The record of this run, and the name it is read from and written to.
Settings& settings();
const Str& settings_file_name();

// Defaults, then the file found in the current directory or along PATH.
void read_settings();
// Source, target up to the dot of its file name, margin; the attributes as
// they stand. A name longer than 79 characters leaves its field as it was.
void save_settings(const Str& source, const Str& target, int margin);

}  // namespace kal
