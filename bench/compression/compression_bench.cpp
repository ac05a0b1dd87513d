// bench_compression: what lzexe.exe makes of pager files, beside xz -9e
// (the goal: packed data at most its size, packing at most twice its
// time), gzip -9, brotli -q 11 and zopfli on the same bytes in the same
// run, and what unpacking costs the emulated 8086: the instructions from
// the start of the packed program to the pager's first wait for a key,
// less those of the unpacked program, per byte unpacked.
//
//   build/bench/compression/bench_compression [TEXT ...]
//
// Without arguments: the manual (kalvisto.doc), 60 KB of the licence texts
// in /usr/share/common-licenses, 500 KB of pager file made of CMake's
// manual pages, and the first 7,000 lines of the reference manual of
// Allegro 4, the game library that began on DOS (Debian's allegro4-doc);
// about 7,000 lines is the most of a text that still fits DOS memory as a
// pager file. TEXT names other texts, one pager file each (at most 7,000
// lines of each).
#include <zopfli/zopfli.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "compression/tool_run.h"
#include "stub/pager_file.h"
#include "support/dos_emulator.h"
#include "unpack_code.h"

namespace kt = kal::test;

namespace {

// The goals beside xz -9e: the packed data at most its size, the packing
// at most this many times its time.
constexpr double kTimeGoal = 2.0;
constexpr std::size_t kMostLines = 7000;

// Lines as the writer makes records of them (CR LF, CR or LF ends,
// control characters as blanks, tabs kept simple).
std::vector<std::string> lines_of(const kt::Bytes& text) {
  std::vector<std::string> lines;
  std::string cur;
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::uint8_t c = text[i];
    if (c == 26) break;
    if (c == '\r' || c == '\n') {
      lines.push_back(cur);
      cur.clear();
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      cur += static_cast<char>(c < 32 ? ' ' : c);
    }
  }
  if (!cur.empty()) lines.push_back(cur);
  return lines;
}

double seconds_of(const std::string& program, const std::vector<std::string>& args, const kt::fs::path& dir) {
  const auto t0 = std::chrono::steady_clock::now();
  kt::run_tool(program, args, dir);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

struct Peer {
  std::size_t bytes = 0;  // 0: not there
  double seconds = 0;     // the best of three runs
};

// What a packer started directly makes of the file (with its options, -k
// -f, it writes input + ext), and its time.
Peer peer(const std::string& program, std::vector<std::string> options, const std::string& ext,
          const kt::fs::path& input) {
  Peer p;
  if (!kt::fs::exists(program)) return p;
  options.insert(options.end(), {"-k", "-f", input.string()});
  p.seconds = 1e9;
  for (int i = 0; i < 3; ++i) p.seconds = std::min(p.seconds, seconds_of(program, options, input.parent_path()));
  kt::fs::path made = input.string() + ext;
  p.bytes = kt::fs::exists(made) ? kt::fs::file_size(made) : 0;
  kt::fs::remove(made);
  return p;
}

// zopfli's gzip file of the bytes, at its default 15 iterations.
std::size_t zopfli_size(const kt::Bytes& b) {
  ZopfliOptions o;
  ZopfliInitOptions(&o);
  unsigned char* out = nullptr;
  std::size_t n = 0;
  ZopfliCompress(&o, ZOPFLI_FORMAT_GZIP, b.data(), b.size(), &out, &n);
  std::free(out);
  return n;
}

std::uint64_t instructions_to_first_page(const kt::Bytes& program) {
  kt::DosEmulator pc;
  if (!pc.load(program)) return 0;
  if (pc.run(2'000'000'000) != kt::Stop::waiting_for_key) return 0;
  return pc.instructions();
}

std::uint16_t word(const kt::Bytes& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

void report(const std::string& name, const std::vector<std::string>& lines, std::size_t text_bytes) {
  kt::PagerText t;
  t.lines = lines;
  kt::Bytes com = kt::pager_file(t);
  kt::TempDir dir;
  kt::write_bytes(dir / "PAGER.COM", com);
  kt::run_tool(kt::tool("comtoexe.exe"), {"PAGER.COM"}, dir.path);
  kt::Bytes exe = kt::read_bytes(dir / "PAGER.EXE");
  // The best of three packings, each of the EXE program afresh.
  double pack_seconds = 1e9;
  kt::ToolResult r;
  for (int i = 0; i < 3; ++i) {
    kt::write_bytes(dir / "PAGER.EXE", exe);
    kt::fs::remove(dir / "PAGER.OLD");
    const auto t0 = std::chrono::steady_clock::now();
    r = kt::run_tool(kt::tool("lzexe.exe"), {"PAGER"}, dir.path);
    pack_seconds = std::min(pack_seconds, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  kt::Bytes packed = kt::read_bytes(dir / "PAGER.EXE");
  if (r.code != 0 || packed.size() < 64 || exe.size() < 32) {
    std::printf("%s: comtoexe or lzexe failed: %s\n", name.c_str(), r.output.c_str());
    return;
  }
  // The packed program: its header, the head (decompressor, parameters,
  // relocations, padded to a paragraph) and the data.
  const std::size_t header = std::size_t{word(packed, 8)} * 16;
  const std::size_t head = std::size_t{word(packed, header + 7)} * 16;  // head_paras after the magic
  const std::size_t data = packed.size() - header - head;
  const Peer xz = peer("/usr/bin/xz", {"-9e"}, ".xz", dir / "PAGER.COM");
  const Peer gz = peer("/usr/bin/gzip", {"-9"}, ".gz", dir / "PAGER.COM");
  const Peer br = peer("/usr/bin/brotli", {"-q", "11"}, ".br", dir / "PAGER.COM");
  const std::size_t zopfli = zopfli_size(com);
  auto ratio = [&](std::size_t n) { return n ? static_cast<double>(com.size()) / static_cast<double>(n) : 0.0; };
  auto share = [&](std::size_t n) { return xz.bytes ? 100.0 * static_cast<double>(n) / static_cast<double>(xz.bytes) : 0.0; };

  std::printf("%s: text %zu bytes, %zu lines; pager file %zu bytes\n", name.c_str(), text_bytes, lines.size(),
              com.size());
  std::printf("  lzexe.exe  %7zu bytes  ratio %5.2f  a program that runs: header %zu, head %zu, data %zu\n",
              packed.size(), ratio(packed.size()), header, head, data);
  std::printf("  data       %7zu bytes  ratio %5.2f  %5.1f%% of xz -9e (goal: at most 100%%) %s\n", data,
              ratio(data), share(data), data <= xz.bytes ? "met" : "MISSED");
  std::printf("  xz -9e     %7zu bytes  ratio %5.2f\n", xz.bytes, ratio(xz.bytes));
  std::printf("  gzip -9    %7zu bytes  ratio %5.2f  %5.1f%% of xz -9e\n", gz.bytes, ratio(gz.bytes), share(gz.bytes));
  if (br.bytes)
    std::printf("  brotli -q 11 %5zu bytes  ratio %5.2f  %5.1f%% of xz -9e\n", br.bytes, ratio(br.bytes), share(br.bytes));
  else
    std::printf("  brotli -q 11: not installed\n");
  std::printf("  zopfli     %7zu bytes  ratio %5.2f  %5.1f%% of xz -9e\n", zopfli, ratio(zopfli), share(zopfli));
  std::printf("  packing: lzexe %.3f s, xz -9e %.3f s: %.2f times (goal: at most %.0f) %s\n", pack_seconds,
              xz.seconds, pack_seconds / xz.seconds, kTimeGoal, pack_seconds <= kTimeGoal * xz.seconds ? "met" : "MISSED");
  const std::uint64_t plain = instructions_to_first_page(exe), with_unpack = instructions_to_first_page(packed);
  const std::size_t image = exe.size() - std::size_t{word(exe, 8)} * 16;
  std::printf("  unpacking: %llu instructions for %zu bytes, %.1f per byte (goal: under 60)\n\n",
              static_cast<unsigned long long>(with_unpack - plain), image,
              static_cast<double>(with_unpack - plain) / static_cast<double>(image));
}

void report_text(const std::string& name, const kt::Bytes& text) {
  std::vector<std::string> lines = lines_of(text);
  std::size_t bytes = text.size();
  if (lines.size() > kMostLines) {
    lines.resize(kMostLines);
    bytes = 0;
    for (const auto& l : lines) bytes += l.size() + 1;
  }
  report(name, lines, bytes);
}

// The first 7,000 lines of Allegro 4's reference manual, a DOS-era text.
void report_dos_text() {
  const std::string manual = "/usr/share/doc/allegro4-doc/allegro.txt.gz";
  if (!kt::fs::exists(manual)) {
    std::printf("Allegro 4's manual: not found (%s, Debian's allegro4-doc)\n", manual.c_str());
    return;
  }
  kt::ToolResult r = kt::run_tool("/usr/bin/zcat", {manual});
  report_text("7,000 lines of Allegro 4's manual", kt::Bytes(r.output.begin(), r.output.end()));
}

// CMake's manual pages, in name order, as many lines as make a pager file
// of about 500 KB.
void report_cmake_manual() {
  std::vector<kt::fs::path> pages;
  for (const auto& e : kt::fs::directory_iterator("/usr/share"))
    if (e.path().filename().string().rfind("cmake-", 0) == 0 && kt::fs::exists(e.path() / "Help" / "manual"))
      for (const auto& f : kt::fs::directory_iterator(e.path() / "Help" / "manual"))
        if (f.path().extension() == ".rst") pages.push_back(f.path());
  std::sort(pages.begin(), pages.end());
  kt::Bytes text;
  for (const auto& p : pages) {
    kt::Bytes b = kt::read_bytes(p);
    text.insert(text.end(), b.begin(), b.end());
  }
  std::vector<std::string> lines = lines_of(text);
  const std::size_t stub = kt::pager_stub().size();
  const std::size_t fit = (500 * 1024 - stub - 1) / 80;
  if (lines.size() < fit) {
    std::printf("CMake's manual pages: not found under /usr/share\n");
    return;
  }
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < fit; ++i) bytes += lines[i].size() + 1;
  lines.resize(fit);
  report("500 KB of pager file from CMake's manual pages", lines, bytes);
}

}  // namespace

int main(int argc, char** argv) {
  std::printf("decompressor: %zu bytes of 8086 code and parameters\n\n", sizeof kUnpackCode);
  if (argc > 1) {
    for (int i = 1; i < argc; ++i) report_text(argv[i], kt::read_bytes(argv[i]));
    return 0;
  }
  report_text("kalvisto.doc", kt::read_bytes(kt::out_dir() + "/kalvisto.doc"));
  kt::Bytes licences;
  for (const char* f : {"GPL-3", "LGPL-2.1", "GPL-2"}) {
    kt::Bytes b = kt::read_bytes(std::string("/usr/share/common-licenses/") + f);
    licences.insert(licences.end(), b.begin(), b.end());
  }
  licences.resize(std::min<std::size_t>(licences.size(), 60 * 1024));
  report_text("60 KB of licence texts", licences);
  report_cmake_manual();
  report_dos_text();
  return 0;
}
