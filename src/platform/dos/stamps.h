#pragma once
// File dates as DOS stamps them: the date in the upper 16 bits
// ((year - 1980) * 512 + month * 32 + day), the time in the lower 16 bits
// (hour * 2048 + minute * 32 + second / 2).
#include <cstdint>
#include <ctime>

namespace kal {

constexpr std::uint32_t pack_dos_stamp(int year, int month, int day, int hour, int minute, int second) {
  auto date = static_cast<std::uint32_t>((year - 1980) * 512 + month * 32 + day) & 0xFFFFu;
  auto time = static_cast<std::uint32_t>(hour * 2048 + minute * 32 + second / 2) & 0xFFFFu;
  return date << 16 | time;
}

// Local time is what the user sees in listings. Universal time is the same
// stamp in every time zone and season, for what must compare equal on any
// machine (the checksum file's program date).
enum class StampZone { local, universal };

// A host time as DOS would stamp a file with it. DOS stamps cannot hold
// years before 1980 or after 2107; such times are held to the nearest stamp
// DOS can hold. Header-only, so that the checksum file maker (a host tool)
// stamps exactly as the self-test reads.
inline std::uint32_t dos_stamp_of(std::time_t t, StampZone zone = StampZone::local) {
  std::tm tm{};
  bool ok = zone == StampZone::local ? localtime_r(&t, &tm) != nullptr : gmtime_r(&t, &tm) != nullptr;
  int year = tm.tm_year + 1900;
  if (!ok || year < 1980) return pack_dos_stamp(1980, 1, 1, 0, 0, 0);
  if (year > 2107) return pack_dos_stamp(2107, 12, 31, 23, 59, 58);
  return pack_dos_stamp(year, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec > 59 ? 59 : tm.tm_sec);
}

}  // namespace kal
