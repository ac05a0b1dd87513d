#pragma once
// Packing an EXE program into one that unpacks itself under DOS.
#include <cstdint>
#include <string>
#include <vector>

namespace kal::tools {

struct PackResult {
  bool ok = false;
  std::string error;              // why not, when !ok
  std::vector<std::uint8_t> exe;  // the packed program
};

PackResult pack_exe(const std::vector<std::uint8_t>& exe);

}  // namespace kal::tools
