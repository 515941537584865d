// The grid-spectroscopy data belong to the Buffer Assignment panel and are freed with it.
#include <gtest/gtest.h>

#include "../../app/ui/ui_test_env.h"
#include "../control_fixture.h"
#include "control/sps_grid_data.h"
#include "control/ui/buffer_assign_window.h"
#include "platform/window_registry.h"

namespace quorra::testing {
namespace {

class BufferAssignReleaseTest : public ControlTest {
 protected:
  void SetUp() override
  {
    quorra_test::EnsureWidgetsApp();
    ControlTest::SetUp();
  }
  void TearDown() override
  {
    ResetWindowRegistry();
    ControlTest::TearDown();
  }
};

TEST_F(BufferAssignReleaseTest, ClosingThePanelForGoodFreesTheGridData)
{
  QWidget* window = CreateBufferAssignWindow(nullptr);
  g_spsDataArray.points = new SpectroscopyPoint[8]();
  g_spsDataArray.recordCount = 8;
  g_spsDataArray.placementMode = 11;
  delete window;
  EXPECT_EQ(g_spsDataArray.points, nullptr);
  EXPECT_EQ(g_spsDataArray.recordCount, 0);
  EXPECT_EQ(g_spsDataArray.placementMode, 11);  // the panel's choice is a setting, not data
}

}  // namespace
}  // namespace quorra::testing
