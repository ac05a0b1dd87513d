#pragma once
// Keys as the keyboard delivers them: an extended key is 0 and its scan code.
#include <string>

namespace kal::test::keys {

inline const std::string kLeft("\0K", 2), kRight("\0M", 2), kUp("\0H", 2), kDown("\0P", 2);
inline const std::string kHome("\0G", 2), kEnd("\0O", 2), kPgUp("\0I", 2), kPgDn("\0Q", 2);
inline const std::string kIns("\0R", 2), kDel("\0S", 2), kF1("\0;", 2), kCtrlF10("\0g", 2);
inline const std::string kEsc = "\x1b", kEnter = "\r", kBs = "\b", kCtrlY = "\x19", kCtrlG = "\x07";

inline std::string times(int n, const std::string& k) {
  std::string s;
  for (int i = 0; i < n; ++i) s += k;
  return s;
}

}  // namespace kal::test::keys
