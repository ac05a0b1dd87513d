#pragma once
// Helpers of the compression tests: running the companion programs as the
// host programs they are, files as bytes, and small EXE programs made to
// order.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/temp_dir.h"

namespace kal::test {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

inline std::string out_dir() { return KALVISTO_OUT_DIR; }
inline std::string tool(const std::string& name) { return out_dir() + "/" + name; }

struct ToolResult {
  int code = -1;
  std::string output;   // stdout and stderr together
  long max_rss_kb = 0;  // the most memory the program held
};

// Runs a program directly (no shell) in dir with the given arguments.
inline ToolResult run_tool(const std::string& program, const std::vector<std::string>& args,
                           const fs::path& dir = fs::current_path()) {
  ProcessRun run;
  run.program = program;
  run.args = args;
  run.cwd = dir;
  for (char** e = environ; *e; ++e) run.env.emplace_back(*e);
  run.errors_too = true;
  ProcessResult r = run_process(run);
  return {r.code, r.output, r.max_rss_kb};
}

inline Bytes read_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_bytes(const fs::path& p, const Bytes& b) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

inline void put16(Bytes& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

struct ExeSpec {
  Bytes image;
  std::vector<std::pair<std::uint16_t, std::uint16_t>> relocs;  // (offset, segment)
  std::uint16_t cs = 0, ip = 0, ss = 0, sp = 0, min_alloc = 0x100, max_alloc = 0xFFFF;
};

// An MZ file with the header DOS reads.
inline Bytes make_exe(const ExeSpec& s) {
  std::size_t header = 0x1C + 4 * s.relocs.size();
  header = (header + 15) / 16 * 16;
  Bytes b(header, 0);
  b[0] = 'M';
  b[1] = 'Z';
  std::size_t size = header + s.image.size();
  put16(b, 2, static_cast<std::uint16_t>(size % 512));
  put16(b, 4, static_cast<std::uint16_t>((size + 511) / 512));
  put16(b, 6, static_cast<std::uint16_t>(s.relocs.size()));
  put16(b, 8, static_cast<std::uint16_t>(header / 16));
  put16(b, 10, s.min_alloc);
  put16(b, 12, s.max_alloc);
  put16(b, 14, s.ss);
  put16(b, 16, s.sp);
  put16(b, 20, s.ip);
  put16(b, 22, s.cs);
  put16(b, 24, 0x1C);
  for (std::size_t i = 0; i < s.relocs.size(); ++i) {
    put16(b, 0x1C + 4 * i, s.relocs[i].first);
    put16(b, 0x1E + 4 * i, s.relocs[i].second);
  }
  b.insert(b.end(), s.image.begin(), s.image.end());
  return b;
}

inline Bytes random_bytes(std::size_t n, unsigned seed) {
  std::mt19937 g(seed);
  Bytes b(n);
  for (auto& x : b) x = static_cast<std::uint8_t>(g());
  return b;
}

}  // namespace kal::test
