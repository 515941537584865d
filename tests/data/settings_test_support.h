#pragma once
// Shared set-up of the settings-file tests: clean records and settings, a fresh program folder
// with its settings folders, and byte comparison against the golden files beside the tests.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "buffer_test_support.h"
#include "control/controller_state.h"
#include "data/ac_mode_values.h"
#include "data/calibration_file.h"
#include "data/controller_definition.h"
#include "data/data_file.h"
#include "data/data_folder.h"
#include "data/header_values.h"
#include "data/microscope_file.h"
#include "data/mode_banks.h"
#include "data/preference_file.h"
#include "data/preference_sets.h"
#include "data/settings_io.h"
#include "data/settings_names.h"
#include "data/startup_file.h"
#include "data/window_layout.h"
#include "platform/cformat.h"
#include "platform/service_stand_in.h"
#include "spectroscopy/page_settings.h"

namespace quorra::test {

inline std::string GoldenPath(const std::string& name)
{
  return std::string(QUORRA_TEST_DATA_DIR) + "/settings/" + name;
}

class SettingsTest : public BufferTest {
 protected:
  void SetUp() override
  {
    BufferTest::SetUp();
    ASSERT_TRUE(folder_.isValid());
    root_ = folder_.path().toStdString() + "/";
    for (const char* sub : {"Hardware", "Preferences/default", "Defaults"})
      QDir().mkpath(QString::fromStdString(root_ + sub));
    CopyField(g_programFolder, root_.c_str());
    SetDefaultSettingsFileNames();
    ResetWindowLayout();
    g_settingsChanged = 0;
    g_controllerAbsent = 0;
    g_interfaceType = 4;
    g_controllerModel = 305;
    InitIoCalibrationDefaults();
    for (ApproachParameters& row : g_approachParameters) row = kDefaultApproachParameters;
    ResetAllServices();
    std::memset(g_modeProfileNames, 0, sizeof g_modeProfileNames);
    InitSettingsDefaults();
    // Values other tests of this program leave behind.
    g_timeConstant = 0.0f;
    g_gridSpectroscopy = SpsGridInfo{};
    std::memset(g_atomTrackHeader, 0, sizeof g_atomTrackHeader);
    std::memset(g_esdRamp, 0, sizeof g_esdRamp);
    g_dataFolder = {};
    g_fitDiskData = false;
    g_showTipIcon = 0;
    g_acModeValues = {};
    g_currentBuffer = 0;
    ClearStoredPoints();
  }
  void TearDown() override
  {
    ResetAllServices();
    BufferTest::TearDown();
  }

  std::string Path(const std::string& relative) const { return root_ + relative; }
  void Put(const std::string& relative, const std::string& bytes) const { WriteBytes(Path(relative), bytes); }
  std::string Get(const std::string& relative) const { return ReadBytes(Path(relative)); }

  // Scanner files of the three banks (buffer 0's calibration), so that a preference load finds them.
  void WriteScannerFiles()
  {
    BufferRecord scanner = Buffer(0);
    scanner.op_mode = 'S';
    SaveCalibrationFile(scanner, g_scanSettings, "default");
    scanner.op_mode = 'A';
    SaveCalibrationFile(scanner, g_scanSettings, "defaultAFM");
    SaveCalibrationFile(scanner, g_scanSettings, "defaultACAFM");
  }

  // A live STM set to switch from: the scanner files written, buffers of 16 x 16 samples with
  // their memory (`count` asked for, as many as the sample memory holds kept), the tool-bar
  // layouts kept with the set.
  void LiveStmBuffers(int count)
  {
    g_resetToolbars = 0;
    WriteScannerFiles();
    for (int i = 0; i < kBufferRecordCount; ++i) {
      Buffer(i).op_mode = 'S';
      Buffer(i).samples_x = Buffer(i).samples_y = 16;
    }
    StoreBufferCount(count);
    ASSERT_EQ(AllocateBufferMemory(), 1);
  }

  // The file matches its golden file byte for byte.
  void ExpectGolden(const std::string& relative, const std::string& golden) const
  {
    // QUORRA_NEW_GOLDEN names a folder that receives the written files for review.
    if (const char* review = std::getenv("QUORRA_NEW_GOLDEN"))
      WriteBytes(std::string(review) + "/" + golden, Get(relative));
    std::string expected = ReadBytes(GoldenPath(golden));
    ASSERT_FALSE(expected.empty()) << "missing golden file " << golden;
    EXPECT_EQ(Get(relative), expected) << relative << " differs from " << golden;
  }

  QTemporaryDir folder_;
  std::string root_;
};

}  // namespace quorra::test
