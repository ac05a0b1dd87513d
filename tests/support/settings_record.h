#pragma once
// A KALVISTO.CFG as the program stores it, for tests that start from one:
// 163 bytes, the source and the target each as a length byte and up to 79
// characters, then the margin and the two colours.
#include <string>

namespace kal::test {

inline std::string settings_record(const std::string& source, const std::string& target, int margin, int text,
                                   int status) {
  std::string r(163, '\0');
  r[0] = static_cast<char>(source.size());
  r.replace(1, source.size(), source);
  r[80] = static_cast<char>(target.size());
  r.replace(81, target.size(), target);
  r[160] = static_cast<char>(margin);
  r[161] = static_cast<char>(text);
  r[162] = static_cast<char>(status);
  return r;
}

}  // namespace kal::test
