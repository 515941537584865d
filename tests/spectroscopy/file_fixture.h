#pragma once
// A program folder in a temporary directory with a "Plots/" profile, a page that uses it, and
// byte helpers for file comparisons.
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include <QDir>
#include <QTemporaryDir>

#include "app/shell_state.h"
#include "data/settings_names.h"
#include "page_fixture.h"
#include "spectroscopy/spectroscopy_profile.h"

namespace quorra::test {

inline std::string ReadBytes(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const std::string& path, const std::string& bytes)
{
  std::ofstream(path, std::ios::binary) << bytes;
}

class FileTest : public PageTest {
 protected:
  void SetUp() override
  {
    PageTest::SetUp();
    ASSERT_TRUE(folder.isValid());
    root = folder.path().toStdString() + "/";
    std::strncpy(savedFolder, g_programFolder, sizeof savedFolder);
    std::snprintf(g_programFolder, sizeof g_programFolder, "%s", root.c_str());
    QDir(folder.path()).mkdir("Plots");
    ASSERT_EQ(SaveProfile(DefaultIvProfile(), root + "Plots/iv.pro"), 0);
    std::strcpy(g_dateText, "01.02.2026");
    std::strcpy(g_timeText, "10:20:30");
    ASSERT_EQ(LoadProfile(*page, "iv"), 0);
    std::strcpy(page->profileName, "iv");
  }
  void TearDown() override
  {
    std::memcpy(g_programFolder, savedFolder, sizeof savedFolder);
    PageTest::TearDown();
  }
  // A second page, as a viewer that loads files shows them.
  std::unique_ptr<SpectroscopyPage> Viewer()
  {
    auto viewer = std::make_unique<SpectroscopyPage>();
    viewer->viewOnly = 1;
    return viewer;
  }

  QTemporaryDir folder;
  std::string root;
  char savedFolder[256] = {};
};

}  // namespace quorra::test
