// Firmware files are named by the library in one spelling; a folder copied from elsewhere may
// spell them otherwise.
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "firmware_files.h"

namespace {

TEST(FirmwareFiles, NamesAreFoundWithoutRegardToCaseWhenTheExactOneIsMissing)
{
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("tarvix-files-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  for (const char* name : {"Slave.LDR", "link.bin", "LINK.BIN"}) std::ofstream(folder / name) << "x";
  const std::string prefix = folder.string() + "/";
  struct Case {
    const char* asked;
    const char* found;
  } const cases[] = {
      {"slave.ldr", "Slave.LDR"},
      {"link.bin", "link.bin"},          // the exact name wins over another spelling
      {"usb_0001.bin", "usb_0001.bin"},  // missing: the name as asked, for the caller to fail on
  };
  for (const Case& k : cases) {
    std::string path;
    EXPECT_EQ(FirmwareFilePath(prefix.c_str(), k.asked, path), 0) << k.asked;
    EXPECT_EQ(path, prefix + k.found) << k.asked;
  }
  // Folder and name together beyond 254 characters.
  const std::string longFolder = "/" + std::string(245, 'f') + "/";
  std::string path;
  EXPECT_EQ(FirmwareFilePath(longFolder.c_str(), "link.ldr", path), -7);
  EXPECT_EQ(FirmwareFilePath(longFolder.c_str(), "a.bin", path), 0);
  std::filesystem::remove_all(folder);
}

}  // namespace
