// The compression step on the fake machine with the real companion
// programs: the target keeps its name and gets smaller, the intermediate
// files go, and whatever fails, the pager file survives as it was.
#include "app/compression.h"

#include "app/long_form.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "compression/tool_run.h"
#include "platform/dos/names.h"
#include "screen/windows.h"
#include "stub/pager_file.h"
#include "support/dos_emulator.h"
#include "support/fake_pc.h"
#include "util/format.h"

namespace kal::test {
namespace {

// PATH and COMSPEC for one test; the companion programs found along PATH.
class Environment {
 public:
  explicit Environment(const std::string& path) {
    save("PATH");
    save("COMSPEC");
    ::setenv("PATH", path.c_str(), 1);
    ::unsetenv("COMSPEC");
  }
  ~Environment() {
    for (auto& [name, value] : saved_) {
      if (value) ::setenv(name.c_str(), value->c_str(), 1);
      else ::unsetenv(name.c_str());
    }
  }

 private:
  void save(const std::string& name) {
    const char* v = std::getenv(name.c_str());
    saved_.push_back({name, v ? std::optional<std::string>(v) : std::nullopt});
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

class CurrentDir {
 public:
  explicit CurrentDir(const fs::path& p) : old_(fs::current_path()) { fs::current_path(p); }
  ~CurrentDir() { fs::current_path(old_); }

 private:
  fs::path old_;
};

Bytes pager() {
  PagerText t;
  t.lines = numbered_lines(200);
  return pager_file(t);
}

std::string dos_of(const fs::path& p) { return host_names::dos_form(p.string()).str(); }

struct StepRun {
  std::string note;  // the final report's line
  int windows_after = -1;
  std::string screen;
  std::string cwd_after;
  std::vector<std::uint8_t> header_attrs;  // row 1
  int cursor_row = 0;                      // 1-based
  std::uint8_t attr = 0;
};

// The title window open as the main flow leaves it, then the step.
StepRun run_step(const std::string& target, const std::string& keys, std::uint32_t heap = Heap::kDefaultSize) {
  FakePc fake({"/usr/bin/kalvisto"}, 3, heap);
  window_system_startup();
  open_window("Kalvisto", 1, 1, 80, 25);
  fake.keys.type(keys);
  StepRun r;
  int code = fake.run([&] { r.note = offer_compression(Str(std::string_view(target))).str(); });
  EXPECT_EQ(code, -1) << "the step must not end the program";
  r.windows_after = window_count();
  for (int y = 1; y <= 25; ++y) r.screen += fake.row(y);  // rows run on, as a long line wraps
  for (int x = 0; x < Console::kCols; ++x) r.header_attrs.push_back(fake.machine.con.cell(x, 0).attr);
  r.cursor_row = fake.machine.con.where_y();
  r.attr = fake.machine.con.attr();
  r.cwd_after = fs::current_path().string();
  return r;
}

bool is_packed(const Bytes& b) { return b.size() > 40 && b[0] == 'M' && b[1] == 'Z'; }

TEST(CompressionStep, AnswerNoLeavesEverything) {
  TempDir dir{false};
  CurrentDir cd(dir.path);
  Environment env(out_dir() + ":/usr/bin:/bin");
  Bytes file = pager();
  write_bytes(dir / "BRIEF.COM", file);
  StepRun r = run_step("BRIEF.COM", "N");
  EXPECT_EQ(r.windows_after, 1) << "no window is closed";
  EXPECT_NE(r.screen.find("Soll Datei noch komprimiert werden J/N [N]"), std::string::npos) << r.screen;
  EXPECT_EQ(r.attr & 15, 15) << "asked in white";
  EXPECT_EQ(read_bytes(dir / "BRIEF.COM"), file);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1);
}

// Absolute, relative with a directory part, and plain names: each time the
// target keeps its name, gets smaller, and BASE.OLD and BASE.EXE are gone.
TEST(CompressionStep, PacksTheTargetUnderItsOwnName) {
  struct Case {
    const char* name;
    std::string target;  // "" = the absolute DOS name
    const char* cwd;     // below the temporary folder
    const char* header_dir;  // "" = the start directory
    const char* folder = "out";
  } cases[] = {
      {"absolute", "", "", nullptr},
      {"folder_past_67_characters", "", "", nullptr, "aaaaaaaa/bbbbbbbb/cccccccc/dddddddd/eeeeeeee/ffffffff/out"},
      {"host_path", "/", "", nullptr},
      {"relative_with_directory", "OUT\\BRIEF.COM", "", nullptr},
      {"plain_name", "BRIEF.COM", "out", ""},
      {"bare_drive", "C:BRIEF.COM", "out", nullptr},  // the header names the root of C:
  };
  for (const Case& c : cases) {
    TempDir dir{false};
    fs::create_directories(dir / c.folder);
    CurrentDir cd(dir.path / c.cwd);
    Environment env(out_dir() + ":/usr/bin:/bin");
    Bytes file = pager();
    write_bytes(dir / c.folder / "BRIEF.COM", file);
    std::string target = c.target;
    if (target.empty()) target = dos_of(dir / c.folder / "BRIEF.COM");
    if (target == "/") {
      target = (dir / c.folder / "BRIEF.COM").string();  // as a Linux user types it, upper case
      for (char& ch : target) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    }
    std::string start = dos_of(fs::current_path());
    StepRun r = run_step(target, "J");

    Bytes packed = read_bytes(dir / c.folder / "BRIEF.COM");
    EXPECT_TRUE(is_packed(packed)) << c.name;
    EXPECT_LT(packed.size() * 3, file.size()) << c.name;
    EXPECT_FALSE(fs::exists(dir / c.folder / "BRIEF.OLD")) << c.name;
    EXPECT_FALSE(fs::exists(dir / c.folder / "BRIEF.EXE")) << c.name;
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / c.folder), fs::directory_iterator()), 1) << c.name;
    EXPECT_EQ(r.note, "") << c.name;
    EXPECT_EQ(r.windows_after, 0) << c.name;
    EXPECT_EQ(r.cwd_after, fs::current_path().string()) << c.name;
    EXPECT_TRUE(fs::equivalent(fs::current_path(), dir.path / c.cwd)) << c.name << ": the start directory is current again";
    std::string dir_shown = c.header_dir ? start : target.substr(0, target.find_last_of("\\/:") + 1);
    if (dir_shown == "C:") dir_shown = "C:\\";
    std::string header = "  Datei " + target + " wird nun gepackt  nach " + dir_shown;
    EXPECT_EQ(r.screen.substr(0, header.size()), header) << c.name;
    // Black on light grey across the whole first row; the tools' output
    // would start in yellow on row 3.
    EXPECT_EQ(r.header_attrs, std::vector<std::uint8_t>(Console::kCols, 112)) << c.name;
    EXPECT_EQ(r.cursor_row, 3) << c.name;
    EXPECT_EQ(r.attr, 14) << c.name;
  }
}

TEST(CompressionStep, WithoutTheFileNothingHappens) {
  // No ".COM" in the target: the stem is empty and no such file exists;
  // likewise a target that is not there.
  for (const char* target : {"BRIEF.TXT", "FEHLT.COM"}) {
    TempDir dir{false};
    CurrentDir cd(dir.path);
    Environment env(out_dir() + ":/usr/bin:/bin");
    Bytes file = pager();
    write_bytes(dir / "BRIEF.TXT", file);
    StepRun r = run_step(target, "J");
    EXPECT_EQ(read_bytes(dir / "BRIEF.TXT"), file) << target;
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1) << target;
    EXPECT_EQ(r.windows_after, 0) << target << ": the title window is closed all the same";
  }
}

TEST(CompressionStep, WithAToolMissingThePagerFileStaysAsItWas) {
  for (const char* present : {"comtoexe.exe", "lzexe.exe"}) {
    TempDir dir{false};
    CurrentDir cd(dir.path);
    fs::create_directories(dir / "bin");
    fs::copy_file(tool(present), dir / "bin" / present);
    Environment env((dir / "bin").string() + ":/usr/bin:/bin");
    Bytes file = pager();
    write_bytes(dir / "BRIEF.COM", file);
    StepRun r = run_step("BRIEF.COM", "J");
    EXPECT_EQ(read_bytes(dir / "BRIEF.COM"), file) << present;
    EXPECT_FALSE(fs::exists(dir / "BRIEF.EXE")) << present;
    EXPECT_FALSE(fs::exists(dir / "BRIEF.OLD")) << present;
  }
}

TEST(CompressionStep, FailingConversionKeepsThePagerFile) {
  TempDir dir{false};
  CurrentDir cd(dir.path);
  Environment env(out_dir() + ":/usr/bin:/bin");
  Bytes file = pager();
  file[0] = 'M';  // comtoexe takes this for an EXE program and refuses it
  file[1] = 'Z';
  write_bytes(dir / "BRIEF.COM", file);
  StepRun r = run_step("BRIEF.COM", "J");
  EXPECT_EQ(read_bytes(dir / "BRIEF.COM"), file);
  EXPECT_FALSE(fs::exists(dir / "BRIEF.EXE"));
  EXPECT_NE(r.screen.find("Es trat ein Fehler bei der Umwandelung in ein Com-File auf!"), std::string::npos)
      << r.screen;
}

// A program of the test's own in dir/bin under a companion program's name.
void fake_tool(const fs::path& bin, const std::string& name, const std::string& script) {
  fs::create_directories(bin);
  std::ofstream(bin / name) << "#!/bin/sh\n" << script << "\n";
  fs::permissions(bin / name, fs::perms::owner_all);
}

TEST(CompressionStep, WhatDidNotHappenIsNamedAndThePagerFileStays) {
  // Each reason a compression asked for does not happen: the step returns
  // the final report's line for it, and the pager file is left exactly as
  // the writer made it, with nothing beside it.
  PagerText empty_text;
  const Bytes empty = pager_file(empty_text);
  struct Case {
    const char* name;
    Str note;
    Bytes file;
    std::string target = "BRIEF.COM";
    const char* missing = nullptr;      // this companion program is not on PATH
    const char* failing = nullptr;      // this one ends with 1
    std::uintmax_t sparse = 0;          // the pager file, this long and empty
  } cases[] = {
      {"lzexe_missing", "Nicht komprimiert: lzexe.exe wurde nicht gefunden!", pager(), "BRIEF.COM", "lzexe.exe"},
      {"comtoexe_missing", "Nicht komprimiert: comtoexe.exe wurde nicht gefunden!", pager(), "BRIEF.COM", "comtoexe.exe"},
      {"comtoexe_fails", "Nicht komprimiert: Fehler bei der Ausführung von comtoexe.exe!", pager(), "BRIEF.COM",
       nullptr, "comtoexe.exe"},
      {"lzexe_fails", "Nicht komprimiert: Fehler bei der Ausführung von lzexe.exe!", pager(), "BRIEF.COM", nullptr,
       "lzexe.exe"},
      {"too_large_for_dos", "Nicht komprimiert: entpackt bräuchte die Datei mehr als 448 KB DOS-Speicher", {},
       "BRIEF.COM", nullptr, nullptr, 700'000},
      {"empty_text_not_smaller", "Nicht komprimiert: Gepackt wäre die Datei nicht kleiner!", empty},
      {"no_com_target", "Nicht komprimiert: Nur Programme mit der Endung .COM werden gepackt!", pager(), "BRIEF.TXT"},
      {"target_gone", "Nicht komprimiert: FEHLT.COM wurde nicht gefunden!", pager(), "FEHLT.COM"},
  };
  for (const Case& c : cases) {
    TempDir dir{false};
    fs::create_directories(dir / "work");
    CurrentDir cd(dir / "work");
    for (const char* t : {"comtoexe.exe", "lzexe.exe"}) {
      if (c.missing && std::string(t) == c.missing) continue;
      if (c.failing && std::string(t) == c.failing) fake_tool(dir / "bin", t, "exit 1");
      else fake_tool(dir / "bin", t, "exec " + tool(t) + " \"$@\"");
    }
    Environment env((dir / "bin").string() + ":/usr/bin:/bin");
    const std::string file = c.target == "FEHLT.COM" ? "BRIEF.COM" : c.target;
    write_bytes(dir / "work" / file, c.file);
    if (c.sparse) fs::resize_file(dir / "work" / file, c.sparse);
    const Bytes before = read_bytes(dir / "work" / file);
    StepRun r = run_step(c.target, "J");
    EXPECT_EQ(r.note, c.note.str()) << c.name;
    EXPECT_TRUE(read_bytes(dir / "work" / file) == before) << c.name;
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "work"), fs::directory_iterator()), 1) << c.name;
  }
}

TEST(CompressionStep, TheUsersOwnNameExeAndNameOldAreNeverTouched) {
  // Packed, or not packed because the tools fail: each time BRIEF.EXE and
  // BRIEF.OLD of the user's stay as they were, and nothing else is left.
  struct Case {
    const char* name;
    const char* failing;  // this companion program ends with 1
  } cases[] = {{"packed", nullptr}, {"comtoexe_fails", "comtoexe.exe"}, {"lzexe_fails", "lzexe.exe"}};
  for (const Case& c : cases) {
    TempDir dir{false};
    fs::create_directories(dir / "work");
    CurrentDir cd(dir / "work");
    for (const char* t : {"comtoexe.exe", "lzexe.exe"}) {
      if (c.failing && std::string(t) == c.failing) fake_tool(dir / "bin", t, "exit 1");
      else fake_tool(dir / "bin", t, "exec " + tool(t) + " \"$@\"");
    }
    Environment env((dir / "bin").string() + ":/usr/bin:/bin");
    const Bytes file = pager(), exe = {'M', 'Z', 'm', 'i', 'n', 'e'}, old = {'o', 'l', 'd'};
    write_bytes(dir / "work" / "BRIEF.COM", file);
    write_bytes(dir / "work" / "BRIEF.EXE", exe);
    write_bytes(dir / "work" / "BRIEF.OLD", old);
    fs::permissions(dir / "work" / "BRIEF.COM", fs::perms(0640));
    run_step("BRIEF.COM", "J");
    EXPECT_EQ(read_bytes(dir / "work" / "BRIEF.EXE"), exe) << c.name;
    EXPECT_EQ(read_bytes(dir / "work" / "BRIEF.OLD"), old) << c.name;
    EXPECT_EQ(is_packed(read_bytes(dir / "work" / "BRIEF.COM")), c.failing == nullptr) << c.name;
    if (c.failing) {
      EXPECT_TRUE(read_bytes(dir / "work" / "BRIEF.COM") == file) << c.name;
    }
    EXPECT_EQ(fs::status(dir / "work" / "BRIEF.COM").permissions(), fs::perms(0640)) << c.name;
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "work"), fs::directory_iterator()), 3) << c.name;
  }
}

// A long pager file reaches comtoexe in its plain form: the packed
// program is the one a plain pager file of that text packs to, and like it
// holds the whole text in memory, under DOS 2 too.
TEST(CompressionStep, LongPagerFileIsPackedFromItsPlainForm) {
  TempDir dir{false};
  CurrentDir cd(dir.path);
  Environment env(out_dir() + ":/usr/bin:/bin");
  PagerText t{numbered_lines(1000)};
  t.lines.back() = "die letzte Zeile";
  const Bytes long_form = written_pager_file(t);
  ASSERT_TRUE(plain_form(long_form));
  write_bytes(dir / "BRIEF.COM", long_form);
  StepRun r = run_step("BRIEF.COM", "J");
  EXPECT_EQ(r.note, "");
  Bytes packed = read_bytes(dir / "BRIEF.COM");
  ASSERT_TRUE(is_packed(packed));
  EXPECT_FALSE(plain_form(packed));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1) << "nothing left beside it";

  write_bytes(dir / "PLAIN.COM", pager_file(t));
  ASSERT_EQ(run_tool(tool("comtoexe.exe"), {"PLAIN.COM"}, dir.path).code, 0);
  ASSERT_EQ(run_tool(tool("lzexe.exe"), {"PLAIN"}, dir.path).code, 0);
  EXPECT_EQ(packed, read_bytes(dir / "PLAIN.EXE"));

  for (const DosOptions& o : {ms_dos_loader(), dos2_loader()}) {
    DosEmulator pc(o);
    ASSERT_TRUE(pc.load(packed)) << pc.load_error();
    ASSERT_EQ(pc.run(), Stop::waiting_for_key) << pc.fault();
    pc.press(key::end);
    ASSERT_EQ(pc.run(), Stop::waiting_for_key) << pc.fault();
    EXPECT_EQ(pc.row_text(23), record("die letzte Zeile")) << int{o.dos_major};
    EXPECT_EQ(pc.row_text(24).substr(0, 10), " 977/1000 ") << int{o.dos_major};
  }
}

// Packed, a pager file must start and unpack in 448 KB of DOS memory: its
// header says so, and it does. Longer texts are not packed, whether that
// shows before the tools run (the text alone is too much) or only in the
// packed program's header; the pager file then stays in its long form.
TEST(CompressionStep, PackedPagerFileStartsWithin448KB) {
  struct Case {
    int lines;
    bool packed;
  };
  const Case cases[] = {{200, true}, {1000, true}, {5600, true}, {5700, false}, {7000, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    TempDir dir{false};
    CurrentDir cd(dir.path);
    Environment env(out_dir() + ":/usr/bin:/bin");
    PagerText t{numbered_lines(c.lines)};
    t.lines.back() = "die letzte Zeile";
    const Bytes file = written_pager_file(t);
    write_bytes(dir / "BRIEF.COM", file);
    StepRun r = run_step("BRIEF.COM", "J");
    const Bytes after = read_bytes(dir / "BRIEF.COM");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1);
    if (!c.packed) {
      EXPECT_EQ(r.note, Str("Nicht komprimiert: entpackt bräuchte die Datei mehr als 448 KB DOS-Speicher").str());
      EXPECT_TRUE(after == file) << "the long form stays as written";
      continue;
    }
    EXPECT_EQ(r.note, "");
    ASSERT_TRUE(is_packed(after));
    auto word = [&](int at) { return std::uint32_t{after[at]} | (std::uint32_t{after[at + 1]} << 8); };
    const std::uint32_t image = word(4) * 512 - (word(2) ? 512 - word(2) : 0) - word(8) * 16;
    const std::uint32_t need = 0x100 + (image + 15) / 16 * 16 + word(0x0A) * 16;
    EXPECT_LE(need, 448u * 1024) << "the PSP, the image and the minimum allocation";
    DosOptions o = ms_dos_loader();
    o.memory_top = static_cast<std::uint16_t>(o.psp + 448 * 64);
    DosEmulator pc(o);
    ASSERT_TRUE(pc.load(after)) << pc.load_error();
    ASSERT_EQ(pc.run(), Stop::waiting_for_key) << pc.fault();
    pc.press(key::end);
    ASSERT_EQ(pc.run(), Stop::waiting_for_key) << pc.fault();
    EXPECT_EQ(pc.row_text(23), record("die letzte Zeile"));
  }
}

TEST(CompressionStep, NamesWithShellCharactersRunNoOtherCommand) {
  for (std::string name : {"X;TOUCH&$(ID).COM", "A\"B'C`D`.COM", "E|TEE>F<G.COM"}) {
    TempDir dir{false};
    CurrentDir cd(dir.path);
    Environment env(out_dir() + ":/usr/bin:/bin");
    Bytes file = pager();
    write_bytes(dir / name, file);
    run_step(name, "J");
    EXPECT_TRUE(is_packed(read_bytes(dir / name))) << name;
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1)
        << name << ": something else was made";
  }
}

TEST(CompressionStep, LittleMemoryAsksFirst) {
  TempDir dir{false};
  CurrentDir cd(dir.path);
  Environment env(out_dir() + ":/usr/bin:/bin");
  Bytes file = pager();
  write_bytes(dir / "BRIEF.COM", file);
  {
    // The warning as it waits for its answer (the script ends there).
    FakePc fake({"/usr/bin/kalvisto"}, 3, 28000);
    window_system_startup();
    open_window("Kalvisto", 1, 1, 80, 25);
    std::int32_t total = fake.machine.heap.mem_avail(), largest = fake.machine.heap.max_avail();
    ASSERT_LT(total, 20000);
    fake.keys.type("J");
    fake.keys.end_is_final = false;  // the answer never comes
    try {
      fake.run([&] { offer_compression("BRIEF.COM"); });
    } catch (const std::runtime_error&) {
    }
    const Console& con = fake.machine.con;
    // Text at its 1-based screen column, in the attribute it must have.
    auto at = [&](int row, int col, const Str& text, std::uint8_t attr) {
      std::string shown = fake.row(row).substr(static_cast<std::size_t>(col - 1), text.size());
      EXPECT_EQ(shown, std::string(text.view())) << "row " << row;
      for (std::size_t i = 0; i < text.size(); ++i)
        EXPECT_EQ(con.cell(col - 1 + static_cast<int>(i), row - 1).attr, attr) << "row " << row << " column " << col + i;
    };
    auto centred = [&](int row, const Str& text) { at(row, (80 - static_cast<int>(text.size())) / 2 + 1, text, 0x3F); };
    EXPECT_NE(fake.row(10).find("W A R N U N G!"), std::string::npos) << fake.row(10);
    EXPECT_EQ(fake.row(10)[7], '\xC9') << "the frame's corner at column 8";
    EXPECT_EQ(fake.row(17)[71], '\xBC') << "the frame's corner at column 72, row 17";
    centred(12, "Achtung: Komprimierer braucht ca. 200 KB freien Speicher!");
    centred(13, "Ihr Rechner hat aber nur " + format_long(total) + " von " + format_long(largest) + " Bytes frei.");
    centred(14, "Soll Komprimierung trotzdem durchgeführt werden?");
    // Column 22, row 5 inside the frame, yellow on cyan.
    at(15, 30, "Ihre Wahl: J/N [", 0x3E);
  }
  StepRun r = run_step("BRIEF.COM", "JN", 28000);
  EXPECT_EQ(read_bytes(dir / "BRIEF.COM"), file);
  EXPECT_EQ(r.windows_after, 1) << "the warning window is closed again, the title window stays";
}

}  // namespace
}  // namespace kal::test
