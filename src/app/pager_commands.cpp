#include "app/pager_commands.h"

#include <array>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "app/pager_file_reader.h"
#include "app/pager_view.h"
#include "platform/cp437.h"
#include "platform/host.h"
#include "platform/named_file.h"
#include "platform/utf8.h"

namespace kal {

namespace {

void say(const std::string& line) {
  std::string s = "kalvisto: " + line + "\n";
  std::fwrite(s.data(), 1, s.size(), stderr);
}

// The file's bytes, or why they cannot be had.
bool load(const std::string& name, std::vector<std::uint8_t>& bytes, std::string& why) {
  switch (read_named_file(name, bytes)) {
    case NamedFile::read: return true;
    case NamedFile::missing: why = "Datei nicht gefunden"; break;
    case NamedFile::unreadable: why = "Datei kann nicht gelesen werden"; break;
    case NamedFile::folder: why = "ist ein Ordner, keine Pager-Datei"; break;
    // Devices and pipes are never read: they may not end.
    case NamedFile::not_a_file: why = "keine Pager-Datei von Kalvisto"; break;
  }
  return false;
}

// One line per record, CP437 as its Unicode characters, trailing blanks
// dropped; written in pieces so a long text needs no second copy. False
// when the output failed; a reader that went away ends the writing.
bool write_text(const PagerFile& f) {
  // Each byte's UTF-8 once, not once per character of the text.
  static const std::array<std::string, 256> utf8 = [] {
    std::array<std::string, 256> t;
    for (int b = 0; b < 256; ++b) append_utf8(t[static_cast<std::size_t>(b)], kCp437ToUnicode[static_cast<std::size_t>(b)]);
    return t;
  }();
  std::string out;
  constexpr std::size_t kPiece = 1 << 16;
  out.reserve(kPiece + 3 * kRecordLength + 1);
  for (std::size_t i = 0; i < f.count; ++i) {
    const std::uint8_t* r = f.record(i);
    int end = kRecordLength;
    while (end > 0 && r[end - 1] == ' ') --end;
    for (int c = 0; c < end; ++c) {
      if (r[c] < 0x80)
        out += static_cast<char>(r[c]);
      else
        out += utf8[r[c]];
    }
    out += '\n';
    if (out.size() >= kPiece || i + 1 == f.count) {
      CommandOutput written = write_command_output(out);
      if (written == CommandOutput::failed) return false;
      if (written == CommandOutput::reader_gone) return true;
      out.clear();
    }
  }
  return true;
}

}  // namespace

int run_pager_command(PagerAction action, const std::string& name, std::vector<std::string> args) {
  std::vector<std::uint8_t> bytes;
  std::string why;
  if (!load(name, bytes, why)) {
    say(name + ": " + why);
    return 1;
  }
  PagerReading reading = read_pager_file(std::move(bytes));
  if (reading.fault != PagerFault::none) {
    say(name + ": " + std::string(fault_text(reading.fault)));
    return 1;
  }
  if (action == PagerAction::extract) {
    if (write_text(reading.file)) return 0;
    say(name + ": der Text kann nicht ausgegeben werden");
    return 1;
  }
  const PagerFile& file = reading.file;
  return run_on_host(std::move(args), [&file] { show_pager_file(file); });
}

}  // namespace kal
