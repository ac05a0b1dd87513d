#include "app/main_flow.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "app/compression.h"
#include "app/dialogue.h"
#include "app/own_files.h"
#include "app/pager_writer.h"
#include "app/settings.h"
#include "errors/runtime_report.h"
#include "input/keys.h"
#include "platform/path_parts.h"
#include "platform/pc.h"
#include "screen/colours.h"
#include "screen/palette.h"
#include "screen/text_placement.h"
#include "screen/windows.h"
#include "selftest/self_test.h"
#include "util/file_lookup.h"
#include "util/found_files.h"
#include "util/format.h"
#include "util/target_name.h"

namespace kal {

// The names of this run; the error exit lists the two files.
struct RunNames {
  Str source;
  Str target = "noch leer!";
};

namespace {

constexpr int kExitError = 1;
constexpr int kExitAbort = 2;  // also the disk-space stop

[[noreturn]] void disk_space_stop(const DiskRoom& room) {
  Console& con = pc().con;
  close_window();
  con.set_attr(palette::kReport);
  con.gotoxy(1, 8);
  const DiskRoomWords words = disk_room_words(room);
  con.write('\a');
  con.write(words.opening);
  con.write_glyphs(words.folder);
  con.writeln(words.lack);
  con.writeln(words.need);
  halt(kExitAbort);
}

// A count of lines: the thousands format, without blanks in front.
Str format_count(std::uint64_t v) {
  if (v < 1000) return decimal(static_cast<std::int64_t>(v));
  return format_bytes(static_cast<std::int64_t>(std::min<std::uint64_t>(v, INT64_MAX)));
}

// text: what the writer tells of the text. note: the compression step's
// line when a compression asked for did not happen, or empty.
void final_report(const Str& source, const Str& target, const PagerText& text, const Str& note) {
  Console& con = pc().con;
  close_window();
  banner();
  con.gotoxy(1, 8);
  con.set_attr(palette::kReport);
  SearchRec rec;
  // The names go whole, however long, and each character as its glyph.
  if (pc().dos.find_first(target, kAttrAny, rec) != 0) {
    con.write("Datei ");
    con.write_glyphs(source);
    con.write(" konnte nicht in ");
    con.write_glyphs(target);
    con.writeln(" umgewandelt werden!");
  } else {
    con.write("Habe erfolgreich ");
    con.write_glyphs(source);
    con.write(" zu ");
    con.write_glyphs(target);
    con.writeln(" konvertiert.");
    con.write_glyphs(target);
    con.writeln(" ist nun " + format_long(rec.size) + " bytes lang!");
    // What the user would not guess from the size: lines that were laid
    // out anew so that nothing is cut, and an encoding other than DOS's.
    if (text.reshaped_lines > 0)
      con.writeln("Umbrochen: " + format_count(text.reshaped_lines) + Str(text.reshaped_lines == 1 ? " Zeile" : " Zeilen"));
    if (!text.read_as.empty()) con.writeln("Gelesen als: " + Str(std::string_view(text.read_as)));
  }
  if (!note.empty()) {
    con.write_glyphs(note);  // it may name the pager file
    con.writeln();
  }
}

RunNames& run_names() { return pc().records.run_names.get(); }

}  // namespace

DiskRoom disk_room(const Str& target, std::int64_t source_size) {
  // Twice the source and a little, on the file system that is to hold the
  // target: figured in 64 bits, so a huge source can never wrap round to a
  // small need.
  DiskRoom room{Str(), pc().dos.disk_free_at(target), 2 * source_size + 4000};
  // The folder is named only when the room is too little: its full name
  // has every folder above it read for their DOS names.
  if (!room.enough()) room.folder = Str(dos_folder(full_path(target).view()));  // "C:\OUT"
  return room;
}

DiskRoomWords disk_room_words(const DiskRoom& room) {
  return {"Auf Laufwerk ", room.folder, " sind nur " + format_bytes(room.free) + " Bytes frei!",
          "Brauche jedoch mindestens " + format_bytes(room.needed) + " Bytes freier Speicherplatz!"};
}

void banner() {
  Console& con = pc().con;
  con.set_colour_text_mode();
  set_colours(palette::kBanner);
  blank_fill(1, 1, 80, 4);
  double_frame(1, 1, 80, 4);
  centred_line(2, "Kalvisto  -  Textdateien als selbstanzeigende Programme");
  centred_line(3, "Version 1.0  -  mit Virenselbsttest und Komprimierung");
}

void user_abort() {
  Console& con = pc().con;
  pc().dos.clear_io_result();  // a pending file error would silence the message
  banner();
  con.restore_normal_attr();
  con.gotoxy(1, 8);
  con.writeln("Dedavazar: Vom Benutzer abgebrochen.");
  halt(kExitAbort);
}

void error_exit(const Str& kind) {
  Console& con = pc().con;
  pc().dos.clear_io_result();  // a pending file error would silence the message
  close_window();
  banner();
  con.gotoxy(1, 7);
  con.set_attr(palette::kReport);
  con.writeln();
  error_tone();
  con.high_video();
  // The kind may be the target's name: it goes whole, as its glyphs.
  con.write("Es trat ein Fehler bei der Bearbeitung der ");
  con.write_glyphs(kind);
  con.writeln("-Datei auf!");
  con.writeln("Falscher Dateiname oder Datei konnte nicht geöffnet werden!");
  const RunNames& names = run_names();
  if (file_exists(names.source)) {
    con.write("Quelldatei   : ");
    con.write_glyphs(names.source);
    con.writeln();
  }
  if (file_exists(names.target)) {
    con.write("Zieldatei    : ");
    con.write_glyphs(names.target);
    con.writeln();
  }
  halt(kExitError);
}

bool overwrite_question(const Str& target) {
  Console& con = pc().con;
  if (file_exists(target)) {
    con.write('\a');
    con.write("Die Datei ");
    con.write_glyphs(target);
    con.write(" existiert schon! Überschreiben ");
    if (yes_no_prompt() == 'N') return false;
    con.writeln();
  }
  con.writeln();
  return true;
}

PagerText make_pager_file(PagerJob job) {
  job.may_replace = overwrite_question;
  PagerText text;
  switch (write_pager_file(job, &text)) {
    case PagerResult::done: return text;
    case PagerResult::stub_failed: error_exit("Overlay");
    case PagerResult::target_failed: error_exit("Ziel");
    case PagerResult::source_failed: error_exit("Quell");
    case PagerResult::kept: error_exit(job.target);
  }
  return text;
}

void run_program(const RunOptions& options) {
  Console& con = pc().con;
  Dos& dos = pc().dos;
  RunNames& names = run_names();
  names = RunNames{};

  detect_mouse();
  // The printer LPT1 needs no binding here: the listing opens it when it prints.
  window_system_startup();
  setup_mouse();
  install_exit_handler();
  set_user_abort(&user_abort);
  window_stack_reset();
  memory_test();
  con.writeln("Teste auf Virenbefall!");
  self_test("kalvisto");

  Str doc;
  if (!find_own_file("kalvisto.doc", doc)) error_exit("Dokumentation");

  banner();
  set_colours(palette::kTitleWindow);
  open_window("Dedavazar", 3, 6, 77, 22);
  con.window(6, 8, 75, 20);
  con.clear_window();
  con.high_video();
  con.writeln();

  read_settings();

  const int params = dos.param_count();
  Str source;
  source_step(params, source);
  if (params >= 1) source = dos.param(1);
  names.source = upcase(source);

  names.target = "noch leer!";
  // The file named, from the current directory: PATH is for the
  // program's own files, never for the user's text.
  Str found;
  if (names.source.empty() || !named_file(names.source, found)) error_exit("Quell");
  names.source = found;
  SearchRec rec;
  if (dos.find_first(names.source, kAttrAny, rec) != 0) error_exit("Quell");
  const std::int64_t size = rec.size;

  Str target;
  if (params == 2) {
    target = dos.param(2);
  } else {
    target_step(target);
  }
  // The file name as DOS makes it. A name DOS could not write (an empty
  // one among them) or a device is no target: nothing is written.
  std::optional<Str> made = target_name(target);
  if (!made) error_exit("Ziel");
  names.target = *made;
  // Writing the pager file over its own source would empty the source
  // before a line of it is read, and report an empty pager file as success.
  // A link is the same file under another name.
  if (dos.same_file(names.target, names.source)) error_exit("Ziel");
  if (is_own_file(names.target)) error_exit("Ziel");
  const DiskRoom room = disk_room(names.target, size);
  if (!room.enough()) disk_space_stop(room);

  const int margin = options_step();
  PagerJob job;
  job.margin_prefix = summary(names.source, names.target, margin);
  job.source = names.source;
  job.target = names.target;
  job.text_attr = settings().text_attr;
  job.status_attr = settings().status_attr;
  job.encoding = options.encoding;

  const PagerText text = make_pager_file(job);

  const Str compression_note = offer_compression(names.target);
  final_report(names.source, names.target, text, compression_note);
  con.writeln("Programm Kalvisto beendet!");
  save_settings(names.source, names.target, margin);
  halt(0);
}

}  // namespace kal
