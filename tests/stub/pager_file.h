#pragma once
// Pager files built by hand for the stub's tests: the decoded stub from the
// build's kalvisto.ovl, patched at bytes 8, 9 and 32, then 80-character
// records and an ESC; the same image as an MZ program; and the form the
// writer gives it, long from 65,280 bytes on.
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/long_form.h"

namespace kal::test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes pager_stub() {
  std::ifstream in(KALVISTO_OUT_DIR "/kalvisto.ovl", std::ios::binary);
  if (!in) throw std::runtime_error("kalvisto.ovl missing in " KALVISTO_OUT_DIR);
  Bytes b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (auto& c : b) c = static_cast<std::uint8_t>(255 - c);
  return b;
}

struct PagerText {
  std::vector<std::string> lines;  // each padded or cut to 80 characters
  std::uint8_t text_attr = 15;
  std::uint8_t status_attr = 112;
  std::string note = "Datei wurde mit einer Probe erstellt.";
  bool end_mark = true;  // the closing ESC
};

inline std::string record(const std::string& line) {
  std::string r = line.substr(0, 80);
  r.resize(80, ' ');
  return r;
}

inline Bytes pager_file(const PagerText& t) {
  Bytes f = pager_stub();
  f[8] = t.text_attr;
  f[9] = t.status_attr;
  for (std::size_t i = 0; i < t.note.size() && 32 + i < f.size(); ++i) f[32 + i] = static_cast<std::uint8_t>(t.note[i]);
  for (const auto& l : t.lines) {
    std::string r = record(l);
    f.insert(f.end(), r.begin(), r.end());
  }
  if (t.end_mark) f.push_back(27);
  return f;
}

// The pager file in the form the writer gives it: the plain one, or the
// long one with its MZ header from 65,280 bytes on.
inline Bytes written_pager_file(const PagerText& t) {
  Bytes plain = pager_file(t);
  const std::size_t stub = pager_stub().size();
  Bytes out;
  kal::PagerForm form(Bytes(plain.begin(), plain.begin() + static_cast<long>(stub)),
                      [&](std::span<const std::uint8_t> b) {
                        out.insert(out.end(), b.begin(), b.end());
                        return true;
                      });
  form.add(std::span<const std::uint8_t>(plain).subspan(stub, 80 * t.lines.size()));
  form.end();
  return out;
}

// The most records a plain pager file holds with the stub as built, and
// the records its long form loads with the stub.
inline int last_plain_lines() { return static_cast<int>((kal::kLongFormFrom - 2 - pager_stub().size()) / 80); }
inline int long_image_lines() {
  Bytes stub = pager_stub();
  return static_cast<int>(kal::image_records(*kal::read_stub_table(stub)));
}

// A line that names its own number, so every row shows which record it is.
inline std::string numbered(int i) {
  std::string s = "Zeile " + std::to_string(i) + " ";
  while (s.size() < 80) s += static_cast<char>('a' + (s.size() + i) % 26);
  return s;
}

inline std::vector<std::string> numbered_lines(int n) {
  std::vector<std::string> v;
  for (int i = 0; i < n; ++i) v.push_back(numbered(i));
  return v;
}

// The COM image as an MZ program that runs as the COM did: the image at
// PSP:0100h, CS=PSP and IP=0100h; the stack lies in its own paragraphs after
// the image (SS:SP given relative to the image, or else right after it).
struct MzStack {
  bool after_image = true;
  std::uint16_t ss = 0, sp = 0;  // used when !after_image (relative to the load segment)
};

inline Bytes mz_from_com(const Bytes& com, MzStack stack = {}, std::uint16_t maxalloc = 0xFFFF) {
  const std::uint32_t header = 32;
  std::uint32_t image_paras = static_cast<std::uint32_t>((com.size() + 15) / 16);
  std::uint32_t total = header + static_cast<std::uint32_t>(com.size());
  Bytes f(header + com.size(), 0);
  auto put = [&](int at, std::uint32_t v) {
    f[at] = static_cast<std::uint8_t>(v);
    f[at + 1] = static_cast<std::uint8_t>(v >> 8);
  };
  f[0] = 'M';
  f[1] = 'Z';
  put(2, total % 512);
  put(4, (total + 511) / 512);
  put(6, 0);                    // no relocations
  put(8, header / 16);
  put(0x0A, 0x20);              // 512 bytes of stack
  put(0x0C, maxalloc);
  put(0x0E, stack.after_image ? image_paras : stack.ss);
  put(0x10, stack.after_image ? 0x200 : stack.sp);
  put(0x14, 0x100);
  put(0x16, 0xFFF0);            // CS = load segment - 10h = PSP
  put(0x18, 0x1C);
  std::copy(com.begin(), com.end(), f.begin() + header);
  return f;
}

}  // namespace kal::test
