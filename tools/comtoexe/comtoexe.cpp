// comtoexe.exe NAME.COM: writes NAME.EXE beside it, an EXE program that DOS
// runs exactly as it ran the COM program.
//
// The COM bytes become the load image, so they sit at offset 100h of the
// segment 10h paragraphs below the load segment, which is the PSP. A small
// prologue behind them puts the zero word on the stack that DOS gives a COM
// program (a RET then ends it through INT 20h at PSP:0000), and jumps far
// to PSP:0100h. CS = DS = ES = PSP there.
//
// Where the stack goes: a program keeps DOS's own COM stack (SS = PSP,
// SP = FFFEh, the minimum allocation making the whole 64 KB segment exist)
// only when its bytes end at least kStackRoom below the top of the
// segment. A longer one gets a stack segment of its own after the image,
// so the stack and the room below it that the program and the interrupts
// use never lie over the program's bytes, and every byte of the file is in
// memory (DOS itself loads only the first 64 KB of such a file). A pager
// file relies on this: it takes every byte below that room for its text.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "dos_name.h"
#include "file_beside.h"
#include "mz_header.h"
#include "program_file.h"

namespace {

using kal::tools::MzHeader;

// The stack's room at the top of the COM segment: the word DOS pushes and
// 510 bytes below it, as the pager stub keeps them free of text.
constexpr std::size_t kStackRoom = 512;
// A COM file up to this size keeps DOS's own stack at PSP:FFFEh.
constexpr std::size_t kSmallLimit = 0x10000 - 0x100 - kStackRoom;
constexpr std::uint16_t kOwnStackBytes = 0x1000;
// The prologue's 12 bytes, with the paragraph they may start.
constexpr std::size_t kPrologueRoom = 16 + 12;
// The whole file must fit into 576 KB of conventional memory together with
// its PSP, the prologue and its own stack.
constexpr std::size_t kMaxComSize = (0x90000 - 0x100 - kOwnStackBytes - kPrologueRoom) & ~std::size_t{15};

// The compression step tells a file too large for DOS memory (5) from the
// other failures.
enum ExitCode { kOk = 0, kUsage = 1, kMissing = 2, kUnreadable = 3, kNotCom = 4, kTooLarge = 5, kWriteFailed = 6 };

std::vector<std::uint8_t> to_exe(const std::vector<std::uint8_t>& com) {
  const std::uint32_t size = static_cast<std::uint32_t>(com.size());
  const bool small = size <= kSmallLimit;
  const std::uint16_t stack_word = small ? 0xFFFE : kOwnStackBytes - 2;

  std::vector<std::uint8_t> image = com;
  const std::uint32_t prologue = size;
  // mov word [ss:stack_word], 0
  for (int b : {0x36, 0xC7, 0x06, stack_word & 0xFF, stack_word >> 8, 0x00, 0x00}) image.push_back(static_cast<std::uint8_t>(b));
  // jmp far FFF0h:0100h; the segment word is relocated to the PSP.
  for (int b : {0xEA, 0x00, 0x01, 0xF0, 0xFF}) image.push_back(static_cast<std::uint8_t>(b));
  const std::uint32_t reloc_at = prologue + 10;
  const std::uint32_t image_paras = (static_cast<std::uint32_t>(image.size()) + 15) / 16;

  MzHeader h;
  h.header_paras = 2;
  h.reloc_count = 1;
  h.reloc_offset = 0x1C;
  h.set_file_size(32 + static_cast<std::uint32_t>(image.size()));
  h.ip = static_cast<std::uint16_t>(prologue & 15);
  h.cs = static_cast<std::uint16_t>(prologue >> 4);
  if (small) {
    h.ss = 0xFFF0;
    h.sp = 0xFFFE;
    h.min_alloc = static_cast<std::uint16_t>(0xFF0 - image_paras);
  } else {
    h.ss = static_cast<std::uint16_t>(image_paras);
    h.sp = stack_word;
    h.min_alloc = kOwnStackBytes / 16;
  }
  h.max_alloc = 0xFFFF;

  std::vector<std::uint8_t> out(32, 0);
  h.store(out.data());
  MzHeader::put(out.data() + 0x1C, static_cast<std::uint16_t>(reloc_at & 15));
  MzHeader::put(out.data() + 0x1E, static_cast<std::uint16_t>(reloc_at >> 4));
  out.insert(out.end(), image.begin(), image.end());
  return out;
}

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || argv[1][0] == '\0') {
    std::cerr << "usage: comtoexe NAME.COM\n";
    return kUsage;
  }
  const std::string given = argv[1];
  std::string host = kal::tools::host_name(given);
  std::string base(kal::host_name_part(host));
  auto dot = base.rfind('.');
  if (dot == std::string::npos || dot == 0) {
    host = kal::tools::host_name(given + ".COM");
    base = std::string(kal::host_name_part(host));
    dot = base.rfind('.');
  }
  const std::string ext = base.substr(dot + 1);
  if (upper(ext) == "EXE") {
    std::cerr << "comtoexe: " << given << " is no COM program\n";
    return kNotCom;
  }

  kal::tools::ProgramFile file = kal::tools::read_program_file(host, kMaxComSize);
  switch (file.status) {
    case kal::tools::ProgramFile::kTooLarge:
      std::cerr << "comtoexe: " << given << " is too large (" << file.size << " bytes, at most " << kMaxComSize
                << ")\n";
      return kTooLarge;
    case kal::tools::ProgramFile::kMissing:
      std::cerr << "comtoexe: " << given << " not found\n";
      return kMissing;
    case kal::tools::ProgramFile::kNoFile:
      std::cerr << "comtoexe: cannot read " << given << ": no file\n";
      return kUnreadable;
    case kal::tools::ProgramFile::kUnreadable:
      std::cerr << "comtoexe: cannot read " << given << (file.why.empty() ? "" : ": " + file.why) << "\n";
      return kUnreadable;
    case kal::tools::ProgramFile::kRead:
      break;
  }
  const std::vector<std::uint8_t>& com = file.bytes;
  if (com.empty()) {
    std::cerr << "comtoexe: " << given << " is empty, no COM program\n";
    return kNotCom;
  }
  if (kal::tools::has_exe_signature(com)) {
    std::cerr << "comtoexe: " << given << " is already an EXE program\n";
    return kNotCom;
  }

  const std::string dir(kal::host_folder(host));
  const std::string out_base = base.substr(0, dot + 1) + kal::tools::like_case("EXE", ext);
  const std::string out_path = kal::tools::sibling(dir, out_base);
  std::vector<std::uint8_t> exe = to_exe(com);
  std::string why;
  const std::string temp = kal::tools::write_beside(dir, "comtoexe", exe, 0666, true, why);
  if (temp.empty()) {
    std::cerr << "comtoexe: cannot write " << out_path << ": " << why << "\n";
    return kWriteFailed;
  }
  if (std::rename(temp.c_str(), out_path.c_str()) != 0) {
    std::remove(temp.c_str());
    std::cerr << "comtoexe: cannot write " << out_path << ": " << std::strerror(errno) << "\n";
    return kWriteFailed;
  }
  std::cout << "comtoexe: " << kal::host_name_part(out_path) << " written, " << exe.size() << " bytes\n";
  return kOk;
}
