// The Advanced Scan page's rules: typed resolutions brought to allowed values, no resolution change
// while the pump writes into the buffers, stored points that follow only a change that was made,
// the tilt limit with Tip Home, and overscan limits that keep the time per point.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <QDir>
#include <QTemporaryDir>

#include "command_log_controller.h"
#include "control/advanced_scan_logic.h"
#include "control/line_trip.h"
#include "control_fixture.h"
#include "data/settings_names.h"
#include "scan_area_fixture.h"
#include "spectroscopy/spectroscopy_page.h"

namespace quorra::testing {
namespace {

class AdvancedScanTest : public ControlTest {
 protected:
  void SetUp() override
  {
    ControlTest::SetUp();
    PrepareScanBuffers(1000.0f);
    g_controller = &recorder;
    g_interfaceType = 4;
    for (StoredPoint& p : g_storedPoints) p = {-1, 0};
  }
  void TearDown() override
  {
    StoreScanning(0);
    g_spectroscopyPages[0] = nullptr;
    ControlTest::TearDown();
  }
  std::vector<std::string> Messages() const
  {
    std::vector<std::string> texts;
    for (const MessageBoxRequest& box : boxes.Boxes()) texts.push_back(box.text);
    return texts;
  }

  std::vector<std::string> log;
  CommandLogController recorder{log};
};

TEST_F(AdvancedScanTest, TypedResolutionsBecomeAllowedValuesWithOneWarningEach)
{
  struct Case {
    int typed, interfaceType, result;
    const char* warning;
  } const cases[] = {
      {51, 4, 52, "Input adjusted: only even # allowed."},      {10, 4, 50, "Input adjusted to minimum resolution."},
      {10, 3, 64, "Input adjusted to minimum resolution."},  // USB
      {2000, 4, 1024, "Input adjusted to maximum resolution."}, {400, 4, 400, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    boxes.Clear();
    g_interfaceType = c.interfaceType;
    int points = c.typed;
    ValidateResolution(points);
    EXPECT_EQ(points, c.result);
    EXPECT_EQ(Messages(), c.warning ? std::vector<std::string>{c.warning} : std::vector<std::string>{});
  }
}

TEST_F(AdvancedScanTest, NoResolutionChangeWhileScanningAndStoredPointsStay)
{
  g_storedPoints[0] = {100, 50};
  StoreScanning(1);
  EXPECT_EQ(ChangeResolution(512), 0);
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(BufferAt(0).samples_x, 256);
  EXPECT_EQ(g_storedPoints[0].x, 100);
}

TEST_F(AdvancedScanTest, StoredPointsFollowOnlyAChangeThatWasMade)
{
  auto page = std::make_unique<SpectroscopyPage>();
  g_spectroscopyPages[0] = page.get();
  page->bufferInfo[0].acq_tip_pos_x = 100;
  page->bufferInfo[0].acq_tip_pos_y = 51;
  g_storedPoints[0] = {100, 51};
  g_scanSettings.buffer_mode = 1;  // a bias series: all data go, after a question

  boxes.QueueAnswer(kIdNo);
  EXPECT_EQ(ChangeResolution(128), 0);
  EXPECT_EQ(g_storedPoints[0].x, 100);
  EXPECT_EQ(BufferAt(0).samples_x, 256);

  boxes.QueueAnswer(kIdYes);
  EXPECT_EQ(ChangeResolution(128), 1);
  EXPECT_EQ(BufferAt(29).samples_x, 128);
  EXPECT_EQ(BufferAt(29).samples_y, 128);
  EXPECT_EQ(g_storedPoints[0].x, 50);
  EXPECT_EQ(g_storedPoints[0].y, 26);  // 25.5 rounded
  EXPECT_EQ(page->bufferInfo[0].acq_tip_pos_x, 50);
  EXPECT_EQ(g_scanSettings.buffer_mode, 0);
}

// The change keeps the images in temporary files while the buffers are made anew: an image that
// cannot be kept (its file's name taken by a folder) is said, and the change is not made, so the
// image and the old resolution stay.
TEST_F(AdvancedScanTest, ResolutionChangeThatCannotKeepTheImagesLosesNothing)
{
  QTemporaryDir folder;
  char keptFolder[sizeof g_programFolder];
  std::memcpy(keptFolder, g_programFolder, sizeof keptFolder);
  std::snprintf(g_programFolder, sizeof g_programFolder, "%s/", qPrintable(folder.path()));
  ASSERT_TRUE(QDir().mkpath(folder.path() + "/tmp0.STP"));
  for (int b = 0; b < MaxBuffers; ++b) BufferAt(b).samples_y = 256;
  ASSERT_EQ(AllocateBufferMemory(), 1);
  for (int s = 0; s < 256; ++s) BufferAt(0).samples[s] = static_cast<uint16_t>(3 * s);
  StoreValidCount(BufferAt(0), 256);
  boxes.QueueAnswer(kIdYes);  // keep the data

  EXPECT_EQ(ChangeResolution(128), 0);

  const std::vector<std::string> expected = {"Do you want to keep data currently in buffers",
                                             "Unable to keep the data in buffers in the temporary file " +
                                                 folder.path().toStdString() + "/tmp0.STP.\nUnable to write " +
                                                 folder.path().toStdString() +
                                                 "/tmp0.STP: Is a directory\nNothing has been changed."};
  EXPECT_EQ(Messages(), expected);
  EXPECT_EQ(BufferAt(0).samples_x, 256);
  EXPECT_EQ(LoadValidCount(BufferAt(0)), 256);
  EXPECT_EQ(BufferAt(0).samples[255], 3 * 255);
  FreeBufferMemory();
  std::memcpy(g_programFolder, keptFolder, sizeof keptFolder);
}

TEST_F(AdvancedScanTest, TiltIsLimitedAndSwitchesTipHomeOff)
{
  g_scanSettings.tip_restore = 1;
  EXPECT_EQ(SetSampleTilt(0, 0, 60.0f), 45.0f);
  EXPECT_EQ(BufferAt(3).tilt_angle_zx, 45.0f);
  const std::vector<std::string> tilted = {"SendBufferParameters(0)", "DefineBoolParameter(2, 0)"};
  EXPECT_EQ(log, tilted);
  log.clear();
  g_scanSettings.tip_restore = 0;
  g_scanSettings.scan_restart_flag = 0;
  EXPECT_EQ(SetSampleTilt(0, 0, 0.00005f), 0.0f);
  const std::vector<std::string> level = {"SendBufferParameters(0)", "DefineBoolParameter(2, 0)"};
  EXPECT_EQ(log, level);
  EXPECT_EQ(g_scanSettings.scan_restart_flag, 1);  // "continue" is no longer offered
}

TEST_F(AdvancedScanTest, OverscanOutsideZeroToTenIsRefusedAndTheTimePerPointStays)
{
  for (int b = 0; b < 4; ++b) BufferAt(b).line_freq = 10.0f;
  EXPECT_FALSE(SetOverscan(0, 12.0f));
  EXPECT_EQ(g_scanSettings.OverscanXPrcnt, 0.0f);
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(SetOverscan(0, 5.0f));
  EXPECT_EQ(g_scanSettings.OverscanXPrcnt, 5.0f);
  // 512 points per line trip become 563.2: the rate drops in proportion.
  EXPECT_NEAR(BufferAt(2).line_freq, 10.0 * 512.0 / 563.2, 1e-4);
  EXPECT_EQ(log.front(), "DefineScan(-1)");
}

}  // namespace
}  // namespace quorra::testing
