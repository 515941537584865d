// Every line a scan delivers reaches the Data Buffers window's picture, whatever the order in which
// the worker's lines, the 500 ms heartbeat and the end of the scan meet. A controller of the test's
// own delivers the replies in that order; the program's pump stores them, its heartbeat and the
// window's live drawing show them.
#include <cstring>
#include <vector>

#include "../../app/ui/ui_test_env.h"
#include "../../display/tile_layout_support.h"
#include "../control_fixture.h"
#include "app/work_blocks.h"
#include "control/acquisition_timers.h"
#include "control/pump_snapshot.h"
#include "data/color_table.h"
#include "data/scan_settings.h"
#include "data/window_layout.h"
#include "display/tile_drawing.h"
#include "display/ui/display_services.h"

namespace quorra::testing {
namespace {

class LiveLinesTest : public ControlTest {
 protected:
  static constexpr int kGroup = 4;  // buffers 0 .. 3, 256 x 256, the fixture's scanning group

  void SetUp() override
  {
    quorra_test::EnsureWidgetsApp();
    ControlTest::SetUp();
    g_scanSettings = ScanSettings{};
    g_scanSettings.ScanPreset = 1;  // one frame, as the benchmark scans
    // A grey ramp between the background and the frame colour (the picture's palette is taken
    // from it when the display blocks are made).
    g_colorTable[0] = {10, 20, 30};
    g_colorTable[1] = {250, 250, 0};
    for (int i = 2; i < 243; ++i) g_colorTable[i] = {uint8_t(i), uint8_t(i), uint8_t(i)};
    ASSERT_TRUE(AllocateDisplayPixels());
    ASSERT_TRUE(AllocateDisplayBitmapInfo());
    test::HideAllWindows();
    // Four tiles side by side, apart enough for their axes and check marks, each picture one window pixel per sample (a
    // 257-pixel frame holds 256 rows inside its outline), so that one missing line is one missing pixel row.
    for (int w = 0; w < kGroup; ++w) test::ShowWindow(w, 10.0f + 300.0f * w, 300.0f, 257.0f, 257.0f);
    InstallDisplayServices();
    MarkBuffersOnScreen(0, 0);
    ASSERT_TRUE(CreateScreenBitmap());
    g_acquisitionTimers.displayActive = 1;
  }
  void TearDown() override
  {
    FreeScreenBitmap();
    FreeWorkBlocks();
    test::HideAllWindows();
    g_scanSettings = ScanSettings{};
    ControlTest::TearDown();
  }

  // One pass of the worker over the replies that the controller has ready.
  void Pump(const std::vector<TControllerResponse>& replies)
  {
    FakeLibrary::replies.insert(FakeLibrary::replies.end(), replies.begin(), replies.end());
    PublishPumpSnapshot();
    controller.ProcessReplies();
  }
  // The 500 ms heartbeat, after what the worker handed to the UI thread.
  void Heartbeat()
  {
    DrainUiCalls();
    g_acquisitionTimers.OnTimer(kDisplayTimer);
  }
  // Row `row` of every buffer of the group, buffers in turn, as the controller sends them.
  static std::vector<TControllerResponse> Row(int row, int buffers = kGroup)
  {
    std::vector<uint16_t> samples(256);
    for (int x = 0; x < 256; ++x) samples[x] = static_cast<uint16_t>(row * 256 + x);
    std::vector<TControllerResponse> replies;
    for (int b = 0; b < buffers; ++b) replies.push_back(ScanLineReply(b, row, samples));
    return replies;
  }
  static QImage Picture(int buffer)
  {
    const TileRect t = GetPictureArea(buffer);
    return g_screenBitmap.image.copy(t.x + 1, t.top + 1, t.width - 1, t.height - 1);
  }
};

// The heartbeat comes between the last line of the first buffers and that of the group's last
// buffer; then that line, the end of the scan and the frame's end arrive, and the heartbeat goes
// on. Every buffer shows all 256 rows, the same picture as the first buffer's, and none waits.
TEST_F(LiveLinesTest, TheLastLineOfTheGroupsLastBufferIsDrawnAfterTheHeartbeatMissedIt)
{
  Pump({ValueReply(rcScanPrepared, 1)});
  Heartbeat();
  for (int row = 0; row < 255; ++row) {
    Pump(Row(row));
    if (row % 64 == 63) Heartbeat();
  }
  Pump(Row(255, kGroup - 1));
  Heartbeat();
  ASSERT_EQ(LoadDrawnCount(*g_bufferTable[0]), 256 * 256) << "the first buffer is complete on screen";
  ASSERT_EQ(LoadValidCount(*g_bufferTable[kGroup - 1]), 255 * 256);

  std::vector<TControllerResponse> end = Row(255);
  end.erase(end.begin(), end.end() - 1);  // the last buffer's last line only
  end.push_back(ValueReply(rcEndOfScan, 1));
  Pump(end);
  Pump({Reply(rcFrameCompleted)});
  Heartbeat();
  Heartbeat();

  const QImage first = Picture(0);
  // The picture really holds the scan: its first and last rows differ from the tile's background.
  EXPECT_NE(first.pixel(128, 0) | 0xFF000000u, qRgb(10, 20, 30));
  EXPECT_NE(first.pixel(128, first.height() - 1) | 0xFF000000u, qRgb(10, 20, 30));
  for (int b = 0; b < kGroup; ++b) {
    SCOPED_TRACE(b);
    EXPECT_EQ(LoadValidCount(*g_bufferTable[b]), 256 * 256);
    EXPECT_EQ(LoadDrawnCount(*g_bufferTable[b]), 256 * 256) << "lines arrived but not drawn";
    EXPECT_TRUE(Picture(b) == first) << "the window does not show this buffer's whole scan";
  }
}

// A complete frame, then START and STOP after 100 of its 256 rows: every tile of the group shows
// what its buffer now holds, the stopped frame's 100 rows on the tile's background, and no row of
// the frame before, as a full repaint of the window does.
TEST_F(LiveLinesTest, AScanStoppedPartWayLeavesEachTileShowingItsBuffersSamples)
{
  Pump({ValueReply(rcScanPrepared, 1)});
  for (int row = 0; row < 256; ++row) Pump(Row(row));
  Pump({ValueReply(rcEndOfScan, 1)});
  Pump({Reply(rcFrameCompleted)});
  Heartbeat();
  const QImage whole = Picture(0);
  // START clears the frame's completion, the controller prepares the scan and sends 100 rows;
  // STOP ends it.
  g_bufferTable[0]->frame_complete = 0;
  Pump({ValueReply(rcScanPrepared, 1)});
  for (int row = 0; row < 100; ++row) {
    Pump(Row(row));
    if (row % 32 == 31) Heartbeat();
  }
  Pump({ValueReply(rcEndOfScan, 1)});
  Heartbeat();
  Heartbeat();

  const QRgb background = qRgb(10, 20, 30);
  for (int b = 0; b < kGroup; ++b) {
    SCOPED_TRACE(b);
    ASSERT_EQ(LoadValidCount(*g_bufferTable[b]), 100 * 256);
    const QImage stopped = Picture(b);
    ASSERT_EQ(stopped.height(), 256);
    int empty = 0;
    for (int y = 0; y < stopped.height(); ++y)
      if ((stopped.pixel(128, y) | 0xFF000000u) == background) ++empty;
    EXPECT_EQ(empty, 156) << "rows of the frame before still shown";
    EXPECT_FALSE(stopped == whole);
    RedrawBufferWindow(b, 0, 0);
    EXPECT_TRUE(Picture(b) == stopped) << "a repaint shows another picture than the tile did";
  }
}

}  // namespace
}  // namespace quorra::testing
