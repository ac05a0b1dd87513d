#include "app/command_mode.h"

#include <optional>
#include <string>
#include <vector>

#include "app/compression.h"
#include "app/main_flow.h"
#include "app/own_files.h"
#include "app/pager_writer.h"
#include "platform/dos/names.h"
#include "platform/path_parts.h"
#include "platform/pc.h"
#include "selftest/infection_report.h"
#include "selftest/self_test.h"
#include "util/file_lookup.h"
#include "util/found_files.h"
#include "util/format.h"
#include "util/target_name.h"

namespace kal {

namespace {

constexpr int kExitError = 1;
constexpr int kExitDiskSpace = 2;

std::string utf8(const Str& s) { return host_names::cp437_to_utf8(s.view()); }

// "11.637" without the blanks that align small figures.
std::string thousands(std::int64_t v) { return utf8(remove_leading_blanks(format_bytes(v))); }

// A target as the program opens it and as the report names it: the
// folder as the user wrote it, the file name as DOS makes it.
struct Target {
  Str dos;
  std::string shown;
};

class Command {
 public:
  Command(const CommandLine& line, const CommandStreams& output) : line_(line), io_(output) {}

  void run() {
    // The self-test, once for the whole command.
    if (auto finding = check_program_file("kalvisto")) {
      fail(self_test_subject(finding->failure_kind), self_test_reason(*finding));
      halt(kExitError);
    }
    Str doc;
    if (!find_own_file("kalvisto.doc", doc)) {
      fail("kalvisto.doc", "Dokumentation nicht gefunden");
      halt(kExitError);
    }
    // Gathered once the self-test has found the program file and its
    // checksum file.
    own_files_.emplace();
    if (!line_.directory.empty() && !take_folder()) halt(kExitError);

    int first_failure = 0;
    for (const std::string& source : line_.operands) {
      const int code = convert(source);
      if (code != 0 && first_failure == 0) first_failure = code;
    }
    halt(first_failure);
  }

 private:
  void fail(const std::string& name, const std::string& reason) { io_.err("kalvisto: " + name + ": " + reason + "\n"); }

  static std::string self_test_subject(std::uint8_t kind) {
    switch (kind) {
      case kChecksumFileMissing:
      case kChecksumFileUnopened: return "KALVISTO.XXX";
      case kOverlayMissing:
      case kOverlayLengthDiffers: return "KALVISTO.OVR";
      default: return "KALVISTO.EXE";
    }
  }

  // The infection report's findings on one line.
  static std::string self_test_reason(const SelfTestFinding& f) {
    std::string reason = "Selbsttest fehlgeschlagen: " + utf8(failure_text("KALVISTO", f.failure_kind));
    if (f.size_increase > 1) reason += "; um " + thousands(f.size_increase) + " Bytes größer";
    const std::vector<Str> viruses = suspected_viruses(f.size_increase);
    for (std::size_t i = 0; i < viruses.size(); ++i)
      reason += (i == 0 ? "; Befall wahrscheinlich durch: " : ", ") + utf8(viruses[i]);
    return reason;
  }

  // The folder of -d: it must be there, and be a folder.
  bool take_folder() {
    std::optional<Str> folder = pc().dos.from_host(line_.directory);
    std::uint8_t attr = 0;
    if (!folder) {
      fail(line_.directory, "Name zu lang");
      return false;
    }
    if (pc().dos.get_file_attr(*folder, attr) != 0 || !(attr & kAttrDirectory)) {
      fail(line_.directory, "Ordner nicht gefunden");
      return false;
    }
    folder_ = *folder;
    shown_folder_ = line_.directory;
    if (!dos_name_part(folder_.view()).empty()) {  // "out", not "out/" or "C:"
      folder_ += '/';
      shown_folder_ += '/';
    }
    return true;
  }

  // The target for a source: -o, else NAME.COM after the source's own name
  // in the folder of -d or the current one. Nothing when there is none,
  // and then the reason has been given.
  std::optional<Target> target_for(const std::string& given, const Str& source) {
    Str typed;
    std::string shown_folder = shown_folder_;
    if (line_.has_output) {
      if (line_.output == "-") return Target{Dos::kStandardOutput, "-"};
      std::optional<Str> name = pc().dos.from_host(line_.output);
      if (!name) {
        fail(line_.output, "Name zu lang");
        return std::nullopt;
      }
      typed = *name;
      shown_folder = std::string(dos_folder_part(line_.output));
    } else {
      const Str file(dos_name_part(source.view()));
      const Str base = file.substr(0, file.find('.'));
      // A name cut to the string's length would be another file.
      if (folder_.size() + base.size() > Str::kMax) {
        fail(given, "Name zu lang");
        return std::nullopt;
      }
      typed = folder_ + base;
    }
    // The file name as DOS makes it; the folders stay as the user wrote them.
    // A name made from a source's is held against the host's devices once
    // it is known whether it is there at all (convert).
    std::optional<Str> made = line_.has_output ? target_name(typed) : dos_target_name(typed);
    if (!made) {
      if (line_.has_output)
        fail(line_.output, "kein Name für eine Pager-Datei (8.3 ohne Leerzeichen und Sonderzeichen, kein Gerät)");
      else
        fail(given, "daraus wird kein Name, den DOS kennt; mit --output ZIEL geht es");
      return std::nullopt;
    }
    const Str file(dos_name_part(made->view()));
    return Target{Str(dos_folder_part(typed.view())) + file, shown_folder + utf8(file)};
  }

  // One source; returns its exit code.
  int convert(const std::string& given) {
    Dos& dos = pc().dos;
    const bool from_stdin = given == "-";
    Str source = Dos::kStandardInput;
    std::int64_t size = 0;
    if (!from_stdin) {
      std::optional<Str> name = dos.from_host(given);
      if (!name) {
        fail(given, "Name zu lang");
        return kExitError;
      }
      source = *name;
      SearchRec rec;
      // A name with "*" or "?" is a pattern to a search, never a file.
      const bool pattern = source.find('*') != Str::npos || source.find('?') != Str::npos;
      if (source.empty() || pattern || dos.find_first(source, kAttrAny, rec) != 0) {
        fail(given, "Quelldatei nicht gefunden");
        return kExitError;
      }
      if (rec.attr & kAttrDirectory) {
        fail(given, "ist ein Ordner, keine Textdatei");
        return kExitError;
      }
      if (rec.attr & kAttrSystem) {
        fail(given, "ist keine gewöhnliche Datei");
        return kExitError;
      }
      size = rec.size;
    }

    std::optional<Target> target = target_for(given, source);
    if (!target) return kExitError;
    const bool to_stdout = target->dos == Dos::kStandardOutput;
    const Str claimed = upcase(target->dos);
    for (const Str& earlier : claimed_) {
      if (earlier == claimed) {
        fail(given, "ergibt denselben Namen " + target->shown + " wie eine Quelle davor");
        return kExitError;
      }
    }
    claimed_.push_back(claimed);

    // What is there under the target's name decides what could go wrong:
    // a new name is no device, no file of the program's, not the source.
    std::uint8_t attr = 0;
    const bool there = !to_stdout && dos.get_file_attr(target->dos, attr) == 0;
    if (there && (attr & kAttrSystem) && !(attr & kAttrDirectory)) {
      fail(target->shown, "ist ein Gerät, keine Datei");
      return kExitError;
    }
    // Writing the pager file over its own source would empty the source
    // before a line of it is read.
    if (there && !from_stdin && dos.same_file(target->dos, source)) {
      fail(target->shown, "ist die Quelldatei selbst");
      return kExitError;
    }
    if (!to_stdout && own_files_->contains(target->dos, there)) {
      fail(target->shown, "ist eine Datei des Programms selbst");
      return kExitError;
    }
    if (line_.no_clobber && there) {
      fail(target->shown, "gibt es schon (--no-clobber)");
      return kExitError;
    }
    const DiskRoom room = to_stdout ? DiskRoom{} : disk_room(target->dos, size);
    if (!room.enough()) {
      const DiskRoomWords words = disk_room_words(room);
      fail(given, utf8(words.opening) + utf8(words.folder) + utf8(words.lack) + " " + utf8(words.need));
      return kExitDiskSpace;
    }

    PagerJob job;
    job.source = source;
    job.target = target->dos;
    job.margin_prefix = Str::blanks(static_cast<std::size_t>(line_.margin));
    job.text_attr = line_.text_attr;
    job.status_attr = line_.status_attr;
    job.encoding = line_.encoding;
    PagerText facts;
    switch (write_pager_file(job, &facts)) {
      case PagerResult::done: break;
      case PagerResult::stub_failed: fail("kalvisto.ovl", "Pager fehlt oder ist nicht lesbar"); return kExitError;
      case PagerResult::target_failed: fail(target->shown, "Zieldatei konnte nicht geschrieben werden"); return kExitError;
      case PagerResult::source_failed:
      case PagerResult::kept: fail(given, "Quelldatei konnte nicht gelesen werden"); return kExitError;
    }

    bool compressed = false;
    if (line_.compress) {
      const Str note = to_stdout ? Str("Nicht komprimiert: In die Standardausgabe geht die Datei ungepackt!")
                                 : compress_pager_file(target->dos);
      if (!note.empty()) {
        fail(target->shown, utf8(note));  // a warning: the pager file is there
      } else {
        compressed = true;
      }
    }
    if (line_.quiet || to_stdout) return 0;

    SearchRec rec;
    const std::int64_t bytes = dos.find_first(target->dos, kAttrAny, rec) == 0 ? rec.size : 0;
    std::string report = given + " -> " + target->shown + ": " + thousands(static_cast<std::int64_t>(facts.records)) +
                         (facts.records == 1 ? " Zeile, " : " Zeilen, ") + thousands(bytes) + " Bytes";
    if (facts.reshaped_lines > 0) report += "; " + thousands(static_cast<std::int64_t>(facts.reshaped_lines)) + " umbrochen";
    if (!facts.read_as.empty()) report += "; gelesen als " + facts.read_as;
    if (compressed) report += "; komprimiert";
    io_.out(report + "\n");
    return 0;
  }

  const CommandLine& line_;
  const CommandStreams& io_;
  Str folder_;                // -d in DOS form, ending in a separator; empty: the current folder
  std::string shown_folder_;  // the same as the user wrote it
  std::vector<Str> claimed_;  // the targets of this run, upper case
  std::optional<OwnFiles> own_files_;  // the program's own files, found once
};

}  // namespace

void run_command(const CommandLine& command, const CommandStreams& output) {
  Command(command, output).run();
}

}  // namespace kal
