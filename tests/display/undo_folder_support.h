#pragma once
// A program folder of the test's own in the temporary folder, with its "Undo" folder, made
// current for the test's lifetime; the previous program folder comes back afterwards.
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "data/settings_names.h"

namespace quorra::test {

class TempProgramFolder {
 public:
  explicit TempProgramFolder(const char* prefix)
      : dir_(std::filesystem::temp_directory_path() / (std::string(prefix) + std::to_string(::getpid()) + "_" +
                                                       ::testing::UnitTest::GetInstance()->current_test_info()->name()))
  {
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_ / "Undo");
    std::snprintf(saved_, sizeof saved_, "%s", g_programFolder);
    std::snprintf(g_programFolder, sizeof g_programFolder, "%s/", dir_.string().c_str());
  }
  ~TempProgramFolder()
  {
    std::snprintf(g_programFolder, sizeof g_programFolder, "%s", saved_);
    std::filesystem::remove_all(dir_);
  }
  TempProgramFolder(const TempProgramFolder&) = delete;
  TempProgramFolder& operator=(const TempProgramFolder&) = delete;

  const std::filesystem::path& Path() const { return dir_; }

 private:
  std::filesystem::path dir_;
  char saved_[256] = {};
};

}  // namespace quorra::test
