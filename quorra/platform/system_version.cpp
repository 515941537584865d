/*
 * Asks Qt for the running system and passes its major and minor numbers on for Windows alone.
 */
#include "platform/system_version.h"

#include <QOperatingSystemVersion>

namespace quorra {

OsVersionInfo CurrentOsVersion()
{
  const QOperatingSystemVersion os = QOperatingSystemVersion::current();
  if (os.type() != QOperatingSystemVersion::Windows) return {};
  return {kOsPlatformWindowsNt, os.majorVersion(), os.minorVersion()};
}

}  // namespace quorra
