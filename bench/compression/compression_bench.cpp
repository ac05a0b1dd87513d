// bench_compression: what lzexe.exe makes of pager files, beside gzip -9
// and xz -9 on the same bytes in the same run, and what unpacking costs the
// emulated 8086: the instructions from the start of the packed program to
// the pager's first wait for a key, less those of the unpacked program.
//
//   build/bench/compression/bench_compression [TEXT ...]
//
// Without arguments: the manual (kalvisto.doc) and 60 KB of the licence
// texts in /usr/share/common-licenses.
#include <cstdio>
#include <string>
#include <vector>

#include "compression/tool_run.h"
#include "stub/pager_file.h"
#include "support/dos_emulator.h"

namespace kt = kal::test;

namespace {

// Lines as the writer makes records of them (CR LF or LF ends, control
// characters as blanks, tabs kept simple).
std::vector<std::string> lines_of(const kt::Bytes& text) {
  std::vector<std::string> lines;
  std::string cur;
  for (std::uint8_t c : text) {
    if (c == 26) break;
    if (c == '\n') {
      lines.push_back(cur);
      cur.clear();
    } else if (c != '\r') {
      cur += static_cast<char>(c < 32 ? ' ' : c);
    }
  }
  if (!cur.empty()) lines.push_back(cur);
  return lines;
}

// The size of what gzip or xz (-9) makes of the file, started directly.
std::size_t packer_output_size(const std::string& program, const std::string& ext, const kt::fs::path& input) {
  kt::run_tool(program, {"-9", "-k", "-f", input.string()}, input.parent_path());
  kt::fs::path made = input.string() + ext;
  std::size_t n = kt::fs::exists(made) ? kt::fs::file_size(made) : 0;
  kt::fs::remove(made);
  return n;
}

std::uint64_t instructions_to_first_page(const kt::Bytes& program) {
  kt::DosEmulator pc;
  if (!pc.load(program)) return 0;
  if (pc.run() != kt::Stop::waiting_for_key) return 0;
  return pc.instructions();
}

void report(const std::string& name, const kt::Bytes& text) {
  kt::PagerText t;
  t.lines = lines_of(text);
  kt::Bytes com = kt::pager_file(t);
  kt::TempDir dir;
  kt::write_bytes(dir / "PAGER.COM", com);
  kt::run_tool(kt::tool("comtoexe.exe"), {"PAGER.COM"}, dir.path);
  kt::Bytes exe = kt::read_bytes(dir / "PAGER.EXE");
  kt::ToolResult r = kt::run_tool(kt::tool("lzexe.exe"), {"PAGER"}, dir.path);
  kt::Bytes packed = kt::read_bytes(dir / "PAGER.EXE");
  if (r.code != 0 || packed.empty()) {
    std::printf("%s: lzexe failed: %s\n", name.c_str(), r.output.c_str());
    return;
  }
  std::size_t gz = packer_output_size("/usr/bin/gzip", ".gz", dir / "PAGER.COM");
  std::size_t xz = packer_output_size("/usr/bin/xz", ".xz", dir / "PAGER.COM");
  auto ratio = [&](std::size_t n) { return n ? static_cast<double>(com.size()) / static_cast<double>(n) : 0.0; };
  std::printf("%s: text %zu bytes, %zu lines; pager file %zu bytes\n", name.c_str(), text.size(), t.lines.size(),
              com.size());
  std::printf("  lzexe.exe  %7zu bytes  ratio %5.2f  (a program that runs, decompressor included)\n", packed.size(),
              ratio(packed.size()));
  std::printf("  gzip -9    %7zu bytes  ratio %5.2f\n", gz, ratio(gz));
  std::printf("  xz -9      %7zu bytes  ratio %5.2f\n", xz, ratio(xz));
  std::uint64_t plain = instructions_to_first_page(exe), with_unpack = instructions_to_first_page(packed);
  std::printf("  instructions to the first page: %llu unpacked, %llu packed: %llu for unpacking (%.1f per byte)\n\n",
              static_cast<unsigned long long>(plain), static_cast<unsigned long long>(with_unpack),
              static_cast<unsigned long long>(with_unpack - plain),
              static_cast<double>(with_unpack - plain) / static_cast<double>(exe.size()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) {
    for (int i = 1; i < argc; ++i) report(argv[i], kt::read_bytes(argv[i]));
    return 0;
  }
  report("kalvisto.doc", kt::read_bytes(kt::out_dir() + "/kalvisto.doc"));
  kt::Bytes licences;
  for (const char* f : {"GPL-3", "LGPL-2.1", "GPL-2"}) {
    kt::Bytes b = kt::read_bytes(std::string("/usr/share/common-licenses/") + f);
    licences.insert(licences.end(), b.begin(), b.end());
  }
  licences.resize(std::min<std::size_t>(licences.size(), 60 * 1024));
  report("60 KB of licence texts", licences);
  return 0;
}
