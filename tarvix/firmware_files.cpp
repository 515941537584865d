/*
 * Joins folder and name, then scans the folder for a spelling that differs in case if the exact
 * path is absent.
 */
#include "firmware_files.h"

#include <cstring>
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include "tarvix.h"

namespace {

constexpr size_t kFirmwarePathLimit = 254;

}  // namespace

int32_t FirmwareFilePath(const char* folder, const char* name, std::string& path)
{
  if (std::strlen(folder) + std::strlen(name) > kFirmwarePathLimit) return cePathTooLong;
  path = folder;
  path += name;
  struct stat exact;
  if (::stat(path.c_str(), &exact) == 0) return ceOK;
  DIR* directory = ::opendir(*folder != '\0' ? folder : ".");
  if (directory == nullptr) return ceOK;
  while (const dirent* entry = ::readdir(directory)) {
    if (::strcasecmp(entry->d_name, name) == 0) {
      path = folder;
      path += entry->d_name;
      break;
    }
  }
  ::closedir(directory);
  // Also reached with no match, path then holding the name as given, so ceOK does not prove the
  // file exists.
  return ceOK;
}
