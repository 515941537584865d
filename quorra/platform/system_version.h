#pragma once
// The operating system's version as the program's rules read it. Only Windows reports its
// version numbers here (5.0, 5.1 ...); any other system reports the "other" family with 0.0, so
// rules made for particular Windows versions never apply to it.
namespace quorra {

inline constexpr int kOsPlatformWindowsNt = 2;
inline constexpr int kOsPlatformOther = -1;

struct OsVersionInfo {
  int platform = kOsPlatformOther;
  int major = 0;
  int minor = 0;
};

OsVersionInfo CurrentOsVersion();

}  // namespace quorra
