// Pager files read back: each stub this program has shipped is known by
// its table line and gives back the records, the colours and the note the
// writer put in; a file that is no pager file, or one cut short or
// damaged, is told apart by what is wrong with it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/pager_file_reader.h"
#include "app/pager_stubs.h"
#include "stub/pager_file.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace kal::test {
namespace {

struct NamedStub {
  std::string name;
  Bytes bytes;
};

// tests/fixtures/stubs/, oldest first, as scripts/shipped-stubs made them.
std::vector<NamedStub> shipped_fixtures() {
  std::vector<fs::path> paths;
  for (const auto& e : fs::directory_iterator(KALVISTO_FIXTURES "/stubs"))
    if (e.path().extension() == ".com") paths.push_back(e.path());
  std::sort(paths.begin(), paths.end());
  std::vector<NamedStub> v;
  for (const auto& p : paths) {
    std::string s = TempDir::read_file(p);
    v.push_back({p.filename().string(), Bytes(s.begin(), s.end())});
  }
  return v;
}

std::string table_line(const Bytes& stub) {
  char line[96];
  std::snprintf(line, sizeof line, "{%zu, 0x%016llx, 0x%016llx}", stub.size(),
                static_cast<unsigned long long>(stub_head(stub)), static_cast<unsigned long long>(stub_signature(stub)));
  return line;
}

bool is_entry(const ShippedStub& s, const Bytes& stub) {
  return s.length == stub.size() && s.head == stub_head(stub) && s.signature == stub_signature(stub);
}

// The table knows every stub the main line shipped, in order, and the one
// the build makes now is its last line: a stub that changes must add its
// line before it ships, or the files made with it could not be read back.
TEST(ShippedStubs, TheTableHoldsEveryShippedStubAndTodaysLast) {
  const std::vector<NamedStub> shipped = shipped_fixtures();
  const auto table = shipped_stubs();
  ASSERT_GE(shipped.size(), 8u);
  for (std::size_t i = 0; i < shipped.size(); ++i)
    EXPECT_TRUE(i < table.size() && is_entry(table[i], shipped[i].bytes))
        << "line " << i << " of the table is not " << shipped[i].name << ", which is " << table_line(shipped[i].bytes);
  const Bytes today = pager_stub();
  EXPECT_TRUE(!table.empty() && is_entry(table.back(), today))
      << "the stub built now is missing from the table: add " << table_line(today);
  EXPECT_LE(table.size(), shipped.size() + 1) << "a line for a stub that never shipped";
}

// Records with every kind of byte a record may hold.
std::vector<std::string> sample_lines() {
  return {"Erste Zeile", std::string("Umlaute \x84\x94\x81\xE1 und Rahmen \xC9\xCD\xBB"), "",
          std::string("Null \0 und FF \xFF", 15), std::string(80, 'x'), "   eingerueckt, hinten Blanks   "};
}

TEST(PagerFileReader, FilesOfEveryShippedStubGiveBackRecordsColoursAndNote) {
  std::vector<NamedStub> stubs = shipped_fixtures();
  stubs.push_back({"today's", pager_stub()});
  // The creator notes this program has written, and one that fills its room.
  const std::vector<std::string> notes = {"Datei wurde mit einer Kalvisto-Konvertierung erstellt.",
                                          "Datei wurde mit einer Kalvisto-Version erzeugt", std::string(64, 'n')};
  for (const NamedStub& s : stubs) {
    for (const std::string& note : notes) {
      SCOPED_TRACE(s.name + " with the note \"" + note + "\"");
      Bytes file = s.bytes;
      file[8] = 0x1E;
      file[9] = 0x4F;
      std::copy(note.begin(), note.end(), file.begin() + 32);
      for (const std::string& l : sample_lines()) {
        std::string r = record(l);
        file.insert(file.end(), r.begin(), r.end());
      }
      file.push_back(27);
      PagerReading got = read_pager_file(file);
      ASSERT_EQ(got.fault, PagerFault::none);
      EXPECT_EQ(got.file.first, s.bytes.size());
      ASSERT_EQ(got.file.count, sample_lines().size());
      for (std::size_t i = 0; i < got.file.count; ++i)
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(got.file.record(i)), 80), record(sample_lines()[i]));
      EXPECT_EQ(got.file.text_attr, 0x1E);
      EXPECT_EQ(got.file.status_attr, 0x4F);
      EXPECT_EQ(got.file.note.str(), note);
    }
  }
}

TEST(PagerFileReader, AnEmptyTextIsTheStubAndItsEnd) {
  Bytes file = pager_file(PagerText{});
  PagerReading got = read_pager_file(file);
  ASSERT_EQ(got.fault, PagerFault::none);
  EXPECT_EQ(got.file.count, 0u);
  EXPECT_EQ(got.file.note.str(), "Datei wurde mit einer Probe erstellt.");
}

// comtoexe.exe's EXE program of a plain pager file, and lzexe.exe's packed
// one of that, as the compression step makes them.
struct CompanionForms {
  Bytes exe, packed;
};

CompanionForms companion_forms(const Bytes& plain) {
  TempDir d{false};
  d.write("P.COM", std::string(plain.begin(), plain.end()));
  auto run = [&](const char* tool, const char* arg) {
    ProcessRun r;
    r.program = fs::path(KALVISTO_OUT_DIR) / tool;
    r.args = {arg};
    r.cwd = d.path;
    return run_process(r).code;
  };
  CompanionForms f;
  EXPECT_EQ(run("comtoexe.exe", "P.COM"), 0);
  std::string exe = d.read("P.EXE");
  f.exe.assign(exe.begin(), exe.end());
  EXPECT_EQ(run("lzexe.exe", "P"), 0);
  std::string packed = d.read("P.EXE");
  f.packed.assign(packed.begin(), packed.end());
  return f;
}

std::vector<std::string> records_of(const PagerFile& f) {
  std::vector<std::string> v;
  for (std::size_t i = 0; i < f.count; ++i) v.emplace_back(reinterpret_cast<const char*>(f.record(i)), 80);
  return v;
}

// The same text from each form the program writes: the plain COM program
// (or, from 65,280 bytes on, the long form behind its MZ header), the EXE
// program comtoexe makes of the plain one, and lzexe's packed program.
TEST(PagerFileReader, EveryFormGivesTheSameText) {
  for (int lines : {3, 1000}) {
    SCOPED_TRACE(std::to_string(lines) + " lines");
    PagerText t{numbered_lines(lines), 0x1E, 0x4F};
    t.lines[1] = std::string("Umlaute \x84\x94\x81 und \0 Null", 20);
    const Bytes plain = pager_file(t);
    const Bytes written = written_pager_file(t);
    const CompanionForms companions = companion_forms(plain);
    const std::vector<std::string> want = records_of(read_pager_file(plain).file);
    ASSERT_EQ(want.size(), static_cast<std::size_t>(lines));
    struct Form {
      const char* what;
      const Bytes& file;
      PagerFileForm form;
    } forms[] = {
        {"as written", written, lines > last_plain_lines() ? PagerFileForm::long_form : PagerFileForm::plain},
        {"comtoexe's EXE", companions.exe, PagerFileForm::exe},
        {"an EXE of the image alone", mz_from_com(plain), PagerFileForm::exe},
        {"packed", companions.packed, PagerFileForm::packed},
    };
    for (const Form& f : forms) {
      SCOPED_TRACE(f.what);
      PagerReading r = read_pager_file(f.file);
      ASSERT_EQ(r.fault, PagerFault::none);
      EXPECT_EQ(r.file.form, f.form);
      EXPECT_EQ(records_of(r.file), want);
      EXPECT_EQ(r.file.text_attr, 0x1E);
      EXPECT_EQ(r.file.status_attr, 0x4F);
      EXPECT_EQ(r.file.note.str(), t.note);
    }
  }
}

TEST(PagerFileReader, WhatIsNoPagerFileOrIsCutOrDamagedIsToldApart) {
  const Bytes good = pager_file(PagerText{numbered_lines(3)});
  const std::size_t stub = pager_stub().size();
  const Bytes old_stub = shipped_fixtures().front().bytes;
  auto changed = [&](std::size_t at, std::uint8_t to) {
    Bytes b = good;
    b[at] = to;
    return b;
  };
  auto text = [](const std::string& s) { return Bytes(s.begin(), s.end()); };
  Bytes after_end = good;
  after_end.push_back('x');
  Bytes old_cut(old_stub.begin(), old_stub.end() - 5);
  Bytes no_end(good.begin(), good.end() - 1);
  const Bytes long_form = written_pager_file(PagerText{numbered_lines(1000)});
  auto first = [](const Bytes& b, std::size_t n) { return Bytes(b.begin(), b.begin() + static_cast<long>(n)); };
  Bytes long_header_changed = long_form;
  long_header_changed[0x0A] ^= 1;  // the minimum allocation
  Bytes long_fields_changed = long_form;
  long_fields_changed[32 + 6] ^= 1;  // the records of the image, in the stub
  const Bytes packed = companion_forms(good).packed;
  struct Case {
    const char* what;
    Bytes file;
    PagerFault fault;
  } cases[] = {
      {"an empty file", {}, PagerFault::foreign},
      {"a text", text("Lieber Hans,\r\nes geht mir gut.\r\n"), PagerFault::foreign},
      {"another EXE program", mz_from_com(text("Hallo")), PagerFault::foreign},
      {"the stub's first 20 bytes", Bytes(good.begin(), good.begin() + 20), PagerFault::foreign},
      {"another program's first byte", changed(0, 0x90), PagerFault::foreign},
      {"cut inside today's stub", Bytes(good.begin(), good.begin() + 1000), PagerFault::cut},
      {"cut inside the first stub", old_cut, PagerFault::cut},
      {"the stub alone", Bytes(good.begin(), good.begin() + static_cast<long>(stub)), PagerFault::cut},
      {"cut inside a record", Bytes(good.begin(), good.begin() + static_cast<long>(stub + 120)), PagerFault::cut},
      {"whole records without the ESC", no_end, PagerFault::cut},
      {"a byte of the stub changed", changed(stub - 1, good[stub - 1] ^ 1), PagerFault::damaged},
      {"a control code in a record", changed(stub + 85, 7), PagerFault::damaged},
      {"an ESC inside a record", changed(stub + 90, 27), PagerFault::damaged},
      {"bytes after the ESC", after_end, PagerFault::damaged},
      {"the long form's fields set in a plain file", changed(6, 3), PagerFault::damaged},
      {"the long form cut inside its header", first(long_form, 20), PagerFault::foreign},
      {"the long form cut inside its stub", first(long_form, 32 + 1000), PagerFault::cut},
      {"the long form cut inside its image", first(long_form, 32 + stub + 80 * 100 + 7), PagerFault::cut},
      {"the long form cut after its image", first(long_form, long_form.size() - 81), PagerFault::cut},
      {"the long form's header changed", long_header_changed, PagerFault::damaged},
      {"the long form's fields in the stub changed", long_fields_changed, PagerFault::damaged},
      {"the packed form cut short", first(packed, packed.size() - 10), PagerFault::cut},
      {"the packed form cut inside its data", first(packed, packed.size() / 2), PagerFault::cut},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read_pager_file(c.file).fault, c.fault) << c.what;
  }
  // The patched places may hold anything.
  Bytes repatched = changed(8, 0);
  repatched[9] = 0xFF;
  repatched[95] = 'x';
  EXPECT_EQ(read_pager_file(repatched).fault, PagerFault::none);
}

}  // namespace
}  // namespace kal::test
