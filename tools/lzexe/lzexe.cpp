// lzexe.exe NAME: packs NAME.EXE in place; the original stays as NAME.OLD.
// The packed program unpacks itself under DOS and then runs as before.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "dos_name.h"
#include "exe_packer.h"
#include "file_beside.h"
#include "program_file.h"

namespace {

// As comtoexe's: 5 is a program too large for DOS memory.
enum ExitCode { kOk = 0, kUsage = 1, kMissing = 2, kUnreadable = 3, kNotPackable = 4, kTooLarge = 5, kWriteFailed = 6 };

// No DOS program is larger than the 640 KB of conventional memory with its
// header; a larger file is refused before it is read.
constexpr std::uintmax_t kMaxExeSize = 0xA0000;

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || argv[1][0] == '\0') {
    std::cerr << "usage: lzexe NAME   (packs NAME.EXE, keeps the original as NAME.OLD)\n";
    return kUsage;
  }
  std::string given = argv[1];
  if (given.size() > 4 && upper(given.substr(given.size() - 4)) == ".EXE") given.resize(given.size() - 4);
  const std::string host = kal::tools::host_name(given + ".EXE");
  const std::string shown(kal::host_name_part(host));

  kal::tools::ProgramFile file = kal::tools::read_program_file(host, kMaxExeSize);
  switch (file.status) {
    case kal::tools::ProgramFile::kTooLarge:
      std::cerr << "lzexe: " << shown << " is too large for DOS memory (" << file.size << " bytes)\n";
      return kTooLarge;
    case kal::tools::ProgramFile::kMissing:
      std::cerr << "lzexe: " << given << ".EXE not found\n";
      return kMissing;
    case kal::tools::ProgramFile::kNoFile:
      std::cerr << "lzexe: " << given << ".EXE is no file\n";
      return kUnreadable;
    case kal::tools::ProgramFile::kUnreadable:
      std::cerr << "lzexe: cannot read " << shown << (file.why.empty() ? "" : ": " + file.why) << "\n";
      return kUnreadable;
    case kal::tools::ProgramFile::kRead:
      break;
  }
  const std::vector<std::uint8_t>& exe = file.bytes;

  kal::tools::PackResult packed = kal::tools::pack_exe(exe);
  if (!packed.ok) {
    std::cerr << "lzexe: " << shown << " " << packed.error << "\n";
    return kNotPackable;
  }

  const std::string dir(kal::host_folder(host));
  const std::string base(kal::host_name_part(host));
  const std::string ext = base.substr(base.size() - 3);
  const std::string old = kal::tools::sibling(dir, base.substr(0, base.size() - 3) + kal::tools::like_case("OLD", ext));
  std::string why;
  const std::string temp = kal::tools::write_beside(dir, "lzexe", packed.exe, file.mode, false, why);
  if (temp.empty()) {
    std::cerr << "lzexe: cannot write " << shown << ": " << why << "\n";
    return kWriteFailed;
  }
  // The original is kept as NAME.OLD only once the packed file is
  // complete: linked there while NAME.EXE stays, so that the name never
  // lacks a file; where the file system has no links, moved there.
  const std::string keep = kal::tools::link_beside(dir, "lzexe", host);
  const bool linked = !keep.empty() && std::rename(keep.c_str(), old.c_str()) == 0;
  if (!linked && !keep.empty()) ::unlink(keep.c_str());
  if (!linked && std::rename(host.c_str(), old.c_str()) != 0) {
    std::remove(temp.c_str());
    std::cerr << "lzexe: cannot keep the original as " << kal::host_name_part(old) << ": " << std::strerror(errno) << "\n";
    return kWriteFailed;
  }
  if (std::rename(temp.c_str(), host.c_str()) != 0) {
    int e = errno;
    if (!linked) std::rename(old.c_str(), host.c_str());
    std::remove(temp.c_str());
    std::cerr << "lzexe: cannot write " << shown << ": " << std::strerror(e) << "\n";
    return kWriteFailed;
  }
  std::cout << "lzexe: " << shown << " packed from " << exe.size() << " to " << packed.exe.size()
            << " bytes; the original is " << kal::host_name_part(old) << "\n";
  return kOk;
}
