#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPushButton>
#include <QRegion>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

#include "../../data/buffer_test_support.h"
#include "../undo_folder_support.h"
#include "analysis/cross_section_export.h"
#include "analysis/cross_section_plots.h"
#include "analysis/filter_commands.h"
#include "analysis/services.h"
#include "analysis/ui/cross_section_dlg.h"
#include "analysis/ui/filter_toolbox.h"
#include "app/gdi_primitives.h"
#include "app/shell_state.h"
#include "app/work_blocks.h"
#include "commands/acquired_data_saving.h"
#include "commands/open_commands.h"
#include "control/acquisition_timers.h"
#include "control/controller_state.h"
#include "control/sps_grid_data.h"
#include "control/ui/tip_icons.h"
#include "data/buffer_banks.h"
#include "data/buffer_window_utils.h"
#include "data/cal_factor_tabulator.h"
#include "data/color_table.h"
#include "data/deferred_action.h"
#include "data/preference_file.h"
#include "data/scan_settings.h"
#include "data/setup_sheet.h"
#include "data/ui/cal_factor_dlg.h"
#include "data/ui/setup_sheet.h"
#include "data/window_layout.h"
#include "display/buffer_window_commands.h"
#include "display/marker_lines.h"
#include "display/mouse_tool_state.h"
#include "display/rendering.h"
#include "display/services.h"
#include "display/tile_drawing.h"
#include "display/tool_mouse.h"
#include "display/ui/buffer_window.h"
#include "display/ui/display_services.h"
#include "display/undo_files.h"
#include "platform/dialog_service.h"
#include "platform/service_stand_in.h"
#include "platform/ui/common_dialog_windows.h"
#include "platform/ui/qt_dialog_service.h"
#include "platform/ui/wrapping_band.h"
#include "platform/window_registry.h"
#include "scripting/automation_object.h"

using namespace quorra;

namespace {

void EnsureWidgetsApp()
{
  if (QCoreApplication::instance()) return;
  static int argc = 1;
  static char name[] = "display_ui_tests";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
}

constexpr QRgb kMarker = qRgb(1, 2, 3);

class BufferWindowTest : public test::BufferTest {
 protected:
  void SetUp() override
  {
    EnsureWidgetsApp();
    BufferTest::SetUp();
    programState.Set(g_fftPickTool, 1001);  // the power spectrum picked across, as at start
    ResetWindowLayout();
    std::memset(&g_windowCompositions, 0, sizeof g_windowCompositions);
    float* w = g_windowCompositions.windows[0];
    w[0] = 1.0f, w[2] = 10, w[3] = 210, w[4] = 200, w[5] = 200, w[6] = 0;
    Buffer(0).length_x = Buffer(0).length_y = 10.0f;
    MarkBuffersOnScreen(0, 0);
    g_colorTable[0] = {10, 20, 30};
    g_colorTable[1] = {250, 250, 0};
    ASSERT_TRUE(CreateScreenBitmap());
    g_screenBitmap.image.fill(kMarker);
    window_.reset(CreateBufferWindow(nullptr));
    ASSERT_TRUE(window_);
    window_->resize(800, 640);
    g_acquisitionTimers.displayActive = 1;
    g_acquisitionTimers.pendingLayout = 0;
  }
  void TearDown() override
  {
    window_.reset();
    // The windows' services a test installed go with it.
    ResetAllServices();
    FreeScreenBitmap();
    g_acquisitionTimers.displayActive = 0;
    g_acquisitionTimers.pendingLayout = 0;
    g_compositionAspect = 0.0f;
    BufferTest::TearDown();
  }
  // The window's present rectangle becomes the accepted one.
  void AcceptPresentRect()
  {
    const CompositionRect r = window_->ScreenRect();
    g_desktopLayout[kDataBuffersSlot] = {r.left, r.top, r.right, r.bottom, kShownFlag};
  }
  QRgb Pixel(int x, int y) const { return g_screenBitmap.image.pixel(x, y) | 0xFF000000u; }

  std::unique_ptr<CBufferWindowDlg> window_;
};

TEST_F(BufferWindowTest, IsTheOneDataBuffersWindowUntilDestroyed)
{
  EXPECT_EQ(window_->windowTitle(), QStringLiteral("Data Buffers"));
  EXPECT_EQ(RegisteredWindow(WindowId::DataBuffers), window_.get());
  EXPECT_EQ(g_layoutWindows[kDataBuffersSlot], window_.get());
  EXPECT_FLOAT_EQ(g_compositionAspect, 0.8f);
  // A preference-set switch reaches the registered window through the display services.
  InstallDisplayServices();
  RegisterWindow(WindowId::DataBuffers, window_.get());
  g_windowCompositions.rects[0] = {0, 0, 100, 50};
  display().RecalcLayoutAspect();
  EXPECT_FLOAT_EQ(g_compositionAspect, 0.5f);
  window_->close();  // closing only hides it
  EXPECT_EQ(RegisteredWindow(WindowId::DataBuffers), window_.get());
  window_.reset();
  EXPECT_EQ(RegisteredWindow(WindowId::DataBuffers), nullptr);
  EXPECT_EQ(g_layoutWindows[kDataBuffersSlot], nullptr);
  g_windowCompositions.rects[0] = {0, 0, 100, 25};
  display().RecalcLayoutAspect();  // nothing left to reach
  EXPECT_FLOAT_EQ(g_compositionAspect, 0.5f);
  RegisterDisplayServices(nullptr);
}

TEST_F(BufferWindowTest, StartsTheCrossSectionRequestAsAShortVerticalLineOnBufferZero)
{
  window_.reset();
  g_crossSectionLine = CrossSectionLine{3, 5, 7, 8, 90, 91};
  window_.reset(CreateBufferWindow(nullptr));
  ASSERT_TRUE(window_);
  const CrossSectionLine& c = g_crossSectionLine;
  EXPECT_EQ((std::array<int32_t, 6>{c.kind, c.buffer, c.startX, c.startY, c.endX, c.endY}),
            (std::array<int32_t, 6>{1, 0, 0, 0, 16, 16}));
}

TEST_F(BufferWindowTest, AcceptedSizeRepaintsEveryTile)
{
  AcceptPresentRect();
  window_->RedrawAll(false);
  EXPECT_EQ(g_acquisitionTimers.pendingLayout, 0);
  EXPECT_EQ(Pixel(600, 600), g_dialogColor | 0xFF000000u);  // cleared window
  EXPECT_EQ(Pixel(100, 100), qRgb(10, 20, 30));             // the empty tile in colour 0
  EXPECT_EQ(Pixel(10, 210), qRgb(250, 250, 0));             // its outline

  // Nothing at all while the display is not active.
  g_screenBitmap.image.fill(kMarker);
  g_acquisitionTimers.displayActive = 0;
  window_->RedrawAll(false);
  EXPECT_EQ(Pixel(100, 100), kMarker);
}

TEST_F(BufferWindowTest, SizeThatNeedsMoreThan1280PixelsIsAcceptedAndLeftToTheRefit)
{
  AcceptPresentRect();
  g_compositionAspect = 0.5f;
  window_->resize(800, 700);  // its height would need 1,400 pixels of width
  EXPECT_EQ(g_acquisitionTimers.pendingLayout, 0);
  window_->RedrawAll(false);
  EXPECT_EQ(g_acquisitionTimers.pendingLayout, 1);
  const CompositionRect r = window_->ScreenRect();
  const DesktopSlot& accepted = g_desktopLayout[kDataBuffersSlot];
  EXPECT_EQ(accepted.right - accepted.left, r.right - r.left);
  EXPECT_EQ(accepted.bottom - accepted.top, 700 + (r.bottom - r.top) - window_->height());
  EXPECT_EQ(Pixel(100, 100), kMarker);  // no tile painted

  // Once the size is accepted the window paints.
  g_acquisitionTimers.pendingLayout = 0;
  window_->RedrawAll(false);
  EXPECT_EQ(g_acquisitionTimers.pendingLayout, 0);
  EXPECT_EQ(Pixel(100, 100), qRgb(10, 20, 30));
}

TEST_F(BufferWindowTest, NarrowerWindowRequestsARefitWhenResized)
{
  window_->show();  // a hidden window hears of its size only when shown
  QCoreApplication::processEvents();
  g_acquisitionTimers.pendingLayout = 0;
  AcceptPresentRect();
  window_->resize(700, 640);
  EXPECT_EQ(g_acquisitionTimers.pendingLayout, 1);
  EXPECT_EQ(g_desktopLayout[kDataBuffersSlot].right - g_desktopLayout[kDataBuffersSlot].left,
            window_->ScreenRect().right - window_->ScreenRect().left);

  // With the crop frame on the size is left alone.
  g_acquisitionTimers.pendingLayout = 0;
  window_->m_cropFrame = 1;
  window_->resize(600, 640);
  EXPECT_EQ(g_acquisitionTimers.pendingLayout, 0);
}

TEST_F(BufferWindowTest, RecalcLayoutAspectTakesTheCurrentCompositionAndRequestsARefit)
{
  g_scanSettings.comp_entry = 2;
  g_windowCompositions.rects[2] = {0, 0, 400, 300};
  window_->RecalcLayoutAspect();
  EXPECT_FLOAT_EQ(g_compositionAspect, 0.75f);
  EXPECT_EQ(g_acquisitionTimers.pendingLayout, 1);
  EXPECT_EQ(window_->m_cropFrame, 0);
  g_scanSettings.comp_entry = 0;
}

TEST_F(BufferWindowTest, DrawingAsksForARepaintThroughTheEventLoop)
{
  window_->show();
  QCoreApplication::processEvents();
  ASSERT_TRUE(g_screenBitmap.changed);
  PaintScreenBitmap([](QPainter& dc) { dc.fillRect(0, 0, 5, 5, Qt::red); });
  EXPECT_EQ(Pixel(2, 2), qRgb(255, 0, 0));
  // The repaint is queued, so a drawing thread never touches the widget.
  QCoreApplication::processEvents();
  const QImage shown = window_->Canvas()->grab().toImage();
  EXPECT_EQ(shown.pixel(2, 2) | 0xFF000000u, qRgb(255, 0, 0));
}

// The parts of a widget that are painted, and how many paints there were.
struct PaintRecorder : QObject {
  QRegion painted;
  int paints = 0;
  bool eventFilter(QObject*, QEvent* event) override
  {
    if (event->type() == QEvent::Paint) {
      painted |= static_cast<QPaintEvent*>(event)->region();
      ++paints;
    }
    return false;
  }
  // The queued repaint request, then the paint it schedules.
  static void Settle()
  {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }
  int64_t Area() const
  {
    int64_t area = 0;
    for (const QRect& r : painted) area += int64_t(r.width()) * r.height();
    return area;
  }
};

TEST_F(BufferWindowTest, TheHeartbeatsTipIconsRepaintOnlyTheirBlocks)
{
  window_->show();
  PaintRecorder::Settle();
  PaintRecorder recorder;
  window_->Canvas()->installEventFilter(&recorder);
  g_showTipIcon = 1;
  ForgetTipIcons();

  // No icon on the picture: taking them off changes nothing and nothing is repainted.
  RemoveTipIcons();
  PaintRecorder::Settle();
  EXPECT_EQ(recorder.paints, 0);

  // The tip icon at sample (100, 50) and the line icon on line 120: two blocks of 32 x 32 pixels.
  DrawTipIcons(120, 100, 50, 120);
  PaintRecorder::Settle();
  EXPECT_GT(recorder.paints, 0);
  EXPECT_GT(recorder.Area(), 0);
  EXPECT_LE(recorder.Area(), 2 * 32 * 32);
  const QRegion blocks = recorder.painted;

  // Taken off again: the same blocks, nothing else.
  recorder.painted = QRegion();
  RemoveTipIcons();
  PaintRecorder::Settle();
  EXPECT_GT(recorder.Area(), 0);
  EXPECT_LE(recorder.Area(), 2 * 32 * 32);
  EXPECT_EQ(recorder.painted - blocks, QRegion());
  window_->Canvas()->removeEventFilter(&recorder);
  ForgetTipIcons();
  g_showTipIcon = 0;
}

// A mouse event on the window's picture, in its pixels.
void SendMouse(QWidget* canvas, QEvent::Type type, int x, int y, Qt::MouseButtons buttons)
{
  const QPointF at(x, y);
  QMouseEvent event(type, at, canvas->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                    buttons, Qt::NoModifier);
  QCoreApplication::sendEvent(canvas, &event);
}

// The picture drawn with an empty marker table, rubber lines in red and the zoom frame free.
class ZoomFrameTest : public BufferWindowTest {
 protected:
  void SetUp() override
  {
    BufferWindowTest::SetUp();
    if (!g_markerPixels) {
      ASSERT_TRUE(AllocateMarkerPixels());
    }
    ResetMarkerLines();
    g_scanSettings.zoom_square = 0;
    g_colorTable[253] = {255, 0, 0};
    AcceptPresentRect();
    window_->RedrawAll(false);
  }
};

TEST_F(ZoomFrameTest, TheZoomToolFramesAnAreaWithTheMouse)
{
  window_->ClickTool(6);
  EXPECT_EQ(g_mouseTool, 6);
  EXPECT_EQ(window_->ToolText(15), QStringLiteral("Pick center of zoom area"));

  // The picture spans 10 .. 210 both ways for 10 nm: 20 pixels a nanometre.
  QWidget* canvas = window_->Canvas();
  SendMouse(canvas, QEvent::MouseButtonPress, 110, 110, Qt::LeftButton);
  SendMouse(canvas, QEvent::MouseMove, 120, 115, Qt::LeftButton);
  SendMouse(canvas, QEvent::MouseMove, 130, 120, Qt::LeftButton);
  SendMouse(canvas, QEvent::MouseButtonRelease, 131, 125, Qt::NoButton);
  EXPECT_EQ(g_zoomFrame.left, 90);
  EXPECT_EQ(g_zoomFrame.top, 100);
  EXPECT_EQ(g_zoomFrame.right, 130);
  EXPECT_EQ(g_zoomFrame.bottom, 120);
  EXPECT_EQ(Pixel(90, 100), qRgb(255, 0, 0));
  EXPECT_EQ(Pixel(130, 120), qRgb(255, 0, 0));
  EXPECT_EQ(window_->ToolText(16), QStringLiteral("   2.0,   1.0[nm]"));
  EXPECT_EQ(window_->ToolText(15), QStringLiteral("Move, Modify Zoom area, Pick Destination"));
  EXPECT_EQ(window_->ToolText(10), QStringLiteral("   6.0[nm]"));  // the last move, 120 pixels from the left

  // A repaint of the tiles draws the frame again over the new pixels.
  InstallDisplayServices();
  window_->RedrawAll(false);
  EXPECT_EQ(Pixel(90, 100), qRgb(255, 0, 0));
  EXPECT_EQ(Pixel(110, 120), qRgb(255, 0, 0));

  // The tool's own button ends it and takes the frame off the picture.
  window_->ClickTool(6);
  EXPECT_EQ(g_mouseTool, -1);
  EXPECT_NE(Pixel(90, 100), qRgb(255, 0, 0));
  EXPECT_EQ(Pixel(110, 120), qRgb(10, 20, 30));  // the empty tile's colour again
  RegisterDisplayServices(nullptr);
  g_scanSettings.zoom_square = 1;
}

// A tool's first press takes marker lines 4 and 5, the rubber lines of an earlier drag, off the
// picture, and only those: of a zoom frame left by a press off the image, a click without a drag
// takes the top and right edges (lines 4 and 5) away while the bottom and left edges (lines 6 and
// 7) stay; the point cross-sections and the tip moves clear lines 4 and 5 alike.
TEST_F(ZoomFrameTest, AFirstPressTakesTheRubberLinesOfAnEarlierDragOffThePicture)
{
  InstallDisplayServices();
  const QRgb red = qRgb(255, 0, 0), tile = qRgb(10, 20, 30);
  QWidget* canvas = window_->Canvas();
  window_->ClickTool(6);
  SendMouse(canvas, QEvent::MouseButtonPress, 110, 110, Qt::LeftButton);
  SendMouse(canvas, QEvent::MouseMove, 130, 120, Qt::LeftButton);
  SendMouse(canvas, QEvent::MouseButtonRelease, 130, 120, Qt::NoButton);
  ASSERT_EQ(Pixel(110, 100), red);                                        // top edge, marker line 4
  ASSERT_EQ(Pixel(130, 110), red);                                        // right edge, marker line 5
  ASSERT_EQ(Pixel(110, 120), red);                                        // bottom edge, marker line 6
  ASSERT_EQ(Pixel(90, 110), red);                                         // left edge, marker line 7
  SendMouse(canvas, QEvent::MouseButtonPress, 400, 400, Qt::LeftButton);  // on no image
  SendMouse(canvas, QEvent::MouseButtonRelease, 400, 400, Qt::NoButton);
  EXPECT_EQ(window_->ToolText(15), QStringLiteral("Please Click inside image"));
  SendMouse(canvas, QEvent::MouseButtonPress, 60, 170, Qt::LeftButton);
  SendMouse(canvas, QEvent::MouseButtonRelease, 60, 170, Qt::NoButton);
  EXPECT_EQ(Pixel(110, 100), tile);
  EXPECT_EQ(Pixel(130, 110), tile);
  EXPECT_EQ(Pixel(110, 120), red);
  EXPECT_EQ(Pixel(90, 110), red);
  window_->ClickTool(6);

  // (button, mouse tool it selects)
  for (const auto& [button, tool] : {std::pair{7, 7}, std::pair{23, 101}, std::pair{24, 102}, std::pair{1001, 1001},
                                     std::pair{1002, 1002}, std::pair{52, 52}, std::pair{37, 108}}) {
    window_->ClickTool(button);
    ASSERT_EQ(g_mouseTool, tool);
    DrawMarkerLine(g_screenBitmap.image, &g_markerLines[4], 150, 30, 200, 30, red, 0);
    DrawMarkerLine(g_screenBitmap.image, &g_markerLines[5], 200, 30, 200, 80, red, 0);
    SendMouse(canvas, QEvent::MouseButtonPress, 40, 180, Qt::LeftButton);
    SendMouse(canvas, QEvent::MouseButtonRelease, 40, 180, Qt::NoButton);
    EXPECT_EQ(Pixel(170, 30), tile) << tool;
    EXPECT_EQ(Pixel(200, 60), tile) << tool;
    CancelMouseTool();
  }
  g_fftPickTool = 1001;
  RegisterDisplayServices(nullptr);
  g_scanSettings.zoom_square = 1;
}

// "Relocate" (5) and "Relocate Origin" (46) move the scan area of the clicked buffer's group to
// the click, or refuse with "SCAN RANGE" outside the scanner; without a scan the move is applied
// at the next tick (deferred action 2), during a scan of that group at the next line (1), and a
// scan of another group only takes the buffer's new parameters. In a rotated scan the offset is
// turned into the scanner's axes.
TEST_F(BufferWindowTest, RelocateToolsMoveTheScanAreaOrRefuseOutsideTheScanner)
{
  InstallDisplayServices();
  AcceptPresentRect();
  window_->RedrawAll(false);
  QWidget* canvas = window_->Canvas();
  // The picture spans 10 .. 210 both ways for 10 nm; the press at (150, 70) is 7 nm from its
  // left and 7 nm from its bottom edge.
  const struct {
    const char* name;
    int tool;
    float range;     // scanner range, Angstrom
    float rotation;  // scan rotation, degrees
    bool scanning;
    int current;  // the current buffer (1 is a group of its own)
    std::vector<std::string> calls;
    float startX, startY;  // the new start, Angstrom
    int32_t deferredState, deferredAction;
    bool refused;
  } cases[] = {
      // centre: origin 7 - 5 = 2 nm, far corner 12 nm
      {"centre", 5, 1000.0f, 0.0f, false, 0, {"DefineNewScanArea 0", "DefineDataSources"}, 20.0f, 20.0f, 1, 2, false},
      {"centre during its scan",
       5,
       1000.0f,
       0.0f,
       true,
       0,
       {"DefineNewScanArea 0", "DefineDataSources"},
       20.0f,
       20.0f,
       1,
       1,
       false},
      {"centre during another group's scan",
       5,
       1000.0f,
       0.0f,
       true,
       1,
       {"SendBufferParameters 0"},
       20.0f,
       20.0f,
       0,
       9,
       false},
      {"centre beyond the scanner", 5, 110.0f, 0.0f, false, 0, {}, 0.0f, 0.0f, 0, 9, true},
      // turned by 90 degrees the offset (20, 20) becomes (20 cos 90 - 20 sin 90, 20 sin 90 + 20 cos 90)
      {"centre in a scan rotated by 90 degrees",
       5,
       1000.0f,
       90.0f,
       false,
       0,
       {"DefineNewScanArea 0", "DefineDataSources"},
       -20.0f,
       20.0f,
       1,
       2,
       false},
      // origin: 7 nm, far corner 17 nm
      {"origin", 46, 1000.0f, 0.0f, false, 0, {"DefineNewScanArea 0", "DefineDataSources"}, 70.0f, 70.0f, 1, 2, false},
      {"origin beyond the scanner", 46, 160.0f, 0.0f, false, 0, {}, 0.0f, 0.0f, 0, 9, true},
  };
  for (const auto& c : cases) {
    for (int b : {0, 1}) {
      Buffer(b).start_x = Buffer(b).start_y = 0.0f;
      Buffer(b).range_x = Buffer(b).range_y = c.range;
      Buffer(b).scan_rot = c.rotation;
    }
    g_currentBuffer = c.current;
    StoreScanning(c.scanning ? 1 : 0);
    g_deferredAction = DeferredAction{1, 9, 0};
    controller_.calls.clear();
    boxes_.Clear();
    window_->ClickTool(c.tool);
    ASSERT_EQ(g_mouseTool, c.tool) << c.name;
    SendMouse(canvas, QEvent::MouseButtonPress, 150, 70, Qt::LeftButton);
    SendMouse(canvas, QEvent::MouseButtonRelease, 150, 70, Qt::NoButton);
    EXPECT_EQ(controller_.calls, c.calls) << c.name;
    EXPECT_NEAR(Buffer(0).start_x, c.startX, 0.6f) << c.name;
    EXPECT_NEAR(Buffer(0).start_y, c.startY, 0.6f) << c.name;
    EXPECT_EQ(g_deferredAction.state, c.deferredState) << c.name;
    if (c.deferredState) {
      EXPECT_EQ(g_deferredAction.action, c.deferredAction) << c.name;
    }
    EXPECT_EQ(BoxTexts(), c.refused ? std::vector<std::string>{"SCAN RANGE"} : std::vector<std::string>{}) << c.name;
    EXPECT_EQ(g_mouseToolStep, 0) << c.name;
    EXPECT_EQ(g_mouseTool, c.tool) << c.name;  // the tool stays for the next click
    window_->ClickTool(c.tool);
  }
  for (int b : {0, 1}) Buffer(b).scan_rot = 0.0f;
  StoreScanning(0);
  g_currentBuffer = 0;
  RegisterDisplayServices(nullptr);
}

// The line cross-section: the press fixes the anchor, on an image or not; the rubber line follows
// the pointer off the image too, with the read-outs of the tile under the pointer and empty ones
// off every image.
TEST_F(BufferWindowTest, TheLineCrossSectionFollowsThePointerOffTheImage)
{
  if (!g_markerPixels) {
    ASSERT_TRUE(AllocateMarkerPixels());
  }
  ResetMarkerLines();
  g_colorTable[253] = {255, 0, 0};
  AcceptPresentRect();
  window_->RedrawAll(false);
  window_->ClickTool(25);
  ASSERT_EQ(g_mouseTool, 103);
  const QString prompt = QStringLiteral("Pick start & end points for cross section");
  EXPECT_EQ(window_->ToolText(15), prompt);

  // The picture spans 10 .. 210 both ways for 10 nm: 20 pixels a nanometre. A drag 40 right and
  // 20 up: dx 2 nm, dy 1 nm, the length sqrt(5).
  QWidget* canvas = window_->Canvas();
  SendMouse(canvas, QEvent::MouseButtonPress, 110, 110, Qt::LeftButton);
  SendMouse(canvas, QEvent::MouseMove, 150, 90, Qt::LeftButton);
  EXPECT_EQ(window_->ToolText(16), QStringLiteral("2.0,1.0 x,y[nm]"));
  EXPECT_EQ(window_->ToolText(31), QStringLiteral("   2.2[nm]"));
  EXPECT_EQ(Pixel(130, 100), qRgb(255, 0, 0));

  SendMouse(canvas, QEvent::MouseMove, 310, 110, Qt::LeftButton);  // off the image
  EXPECT_EQ(Pixel(260, 110), qRgb(255, 0, 0));
  EXPECT_EQ(Pixel(190, 110), qRgb(255, 0, 0));
  EXPECT_NE(Pixel(130, 100), qRgb(255, 0, 0));  // the line moved on
  EXPECT_EQ(window_->ToolText(16), QString());
  EXPECT_EQ(window_->ToolText(31), QString());
  SendMouse(canvas, QEvent::MouseButtonRelease, 310, 110, Qt::NoButton);

  // A press off every image starts the line all the same.
  SendMouse(canvas, QEvent::MouseButtonPress, 310, 110, Qt::LeftButton);
  EXPECT_EQ(window_->ToolText(15), prompt);
  SendMouse(canvas, QEvent::MouseMove, 150, 90, Qt::LeftButton);
  EXPECT_EQ(Pixel(230, 100), qRgb(255, 0, 0));
  EXPECT_EQ(window_->ToolText(16), QStringLiteral("-8.0,1.0 x,y[nm]"));
  SendMouse(canvas, QEvent::MouseButtonRelease, 150, 90, Qt::NoButton);
}

// The Z read-out names the value the pixel under the pointer shows: the index of its colour over
// the display window, "<<>>" for a colour outside the ramp 2 .. 242.
TEST_F(BufferWindowTest, TheZReadoutIsTheValueOfThePixelUnderThePointer)
{
  AcceptPresentRect();
  window_->RedrawAll(false);
  for (int i = 0; i < 256; ++i) g_colorTable[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), 77};
  auto colour = [](int index) { return qRgb(index, 255 - index, 77); };
  BufferRecord& r = Buffer(0);
  // Samples that no pixel below shows: the read-out must not come from them.
  std::vector<uint16_t> samples(16, 40000);
  r.samples = samples.data();
  r.samples_x = r.samples_y = 4;
  StoreValidCount(r, 16);
  struct Case {
    const char* what;
    int32_t source;
    uint8_t fft;
    float low, high, zFactor;
    QRgb pixel;
    const char* text;
  };
  const Case cases[] = {
      // Height data: the window 10 .. 130 nm is 100 .. 1300 A; index 120 is 1200 x 120 / 240.
      {"height", 1, 0, 10.0f, 130.0f, 10.0f, colour(120), "600.00 \xC5"},
      {"height, lowest of the ramp", 1, 0, 10.0f, 130.0f, 10.0f, colour(2), "10.00 \xC5"},
      {"height, highest of the ramp", 1, 0, 10.0f, 130.0f, 10.0f, colour(242), "1210.00 \xC5"},
      // Counts: 1000 + 480 x 60 / 240.
      {"counts", 11, 0, 1000.0f, 1480.0f, 10.0f, colour(60), "1120.00 cnts"},
      // A spectrum of height data is no height data: its own unit, the window's low added.
      {"spectrum", 1, 1, -2.0f, 46.0f, 10.0f, colour(200), "38.00 %"},
      {"below the ramp", 1, 0, 10.0f, 130.0f, 10.0f, colour(1), "<<>>"},
      {"above the ramp", 11, 0, 1000.0f, 1480.0f, 10.0f, colour(243), "<<>>"},
      {"no colour of the table", 11, 0, 1000.0f, 1480.0f, 10.0f, qRgb(1, 2, 3), "<<>>"},
  };
  QWidget* canvas = window_->Canvas();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    r.source_mode = k.source;
    r.fft_flag = k.fft;
    r.co_window_lo = k.low;
    r.co_window_hi = k.high;
    r.z_unit_factor = k.zFactor;
    g_screenBitmap.image.setPixel(60, 150, k.pixel);
    SendMouse(canvas, QEvent::MouseMove, 60, 150, Qt::NoButton);
    EXPECT_EQ(window_->ToolText(14), QString::fromLatin1(k.text));
  }
  // X and Y stay the position on the picture: 50 and 60 of 200 pixels over 10 nm.
  EXPECT_EQ(window_->ToolText(10), QStringLiteral("   2.5[nm]"));
  EXPECT_EQ(window_->ToolText(12), QStringLiteral("   3.0[nm]"));
  // Off the picture the read-outs are emptied.
  SendMouse(canvas, QEvent::MouseMove, 300, 100, Qt::NoButton);
  EXPECT_TRUE(window_->ToolText(14).isEmpty());
  EXPECT_TRUE(window_->ToolText(10).isEmpty());
  r.samples = nullptr;
}

// The tip tool shows its own pointer over the picture, but not while the setup sheet is open: the
// pointer is then left as it is.
TEST_F(BufferWindowTest, ThePointerIsLeftAloneWhileTheSetupSheetIsOpen)
{
  AcceptPresentRect();
  window_->RedrawAll(false);
  window_->ClickTool(52);
  ASSERT_EQ(g_mouseTool, 52);
  QWidget* canvas = window_->Canvas();
  canvas->setCursor(Qt::WaitCursor);
  g_setupOpen = 1;
  SendMouse(canvas, QEvent::MouseMove, 60, 150, Qt::NoButton);
  EXPECT_EQ(canvas->cursor().shape(), Qt::WaitCursor);
  g_setupOpen = 0;
  SendMouse(canvas, QEvent::MouseMove, 61, 150, Qt::NoButton);
  EXPECT_EQ(canvas->cursor().shape(), Qt::UpArrowCursor);
  g_mouseTool = -1;
}

// The cross-section window's cursors mark their samples on the image; ending the mouse tool (here
// by choosing another) forgets them and draws the window again without the marks.
TEST_F(BufferWindowTest, EndingAToolTakesTheCrossSectionCursorMarksOffTheImage)
{
  InstallDisplayServices();
  InstallAnalysisServices();
  RegisterWindow(WindowId::DataBuffers, window_.get());
  AcceptPresentRect();
  std::vector<uint16_t> samples(16, 500);
  BufferRecord& r = Buffer(0);
  r.samples = samples.data();
  r.samples_x = r.samples_y = 4;
  r.source_mode = 11;
  r.co_window_lo = 0.0f;
  r.co_window_hi = 1000.0f;
  StoreValidCount(r, 16);
  window_->RedrawAll(false);
  {
    CCrossSectionDlg section(nullptr);
    RegisterWindow(WindowId::CrossSection, &section);
    section.show();
    g_crossSectionLine.buffer = 0;
    ASSERT_EQ(section.ShowLine(&g_crossSectionLine, 0, 0, 0, 1, 4, 1), 1);
    // The pin marks are the only white on the picture (10 .. 210 both ways).
    auto whitePixels = [this] {
      int n = 0;
      for (int y = 10; y < 210; ++y)
        for (int x = 10; x < 210; ++x) n += Pixel(x, y) == qRgb(255, 255, 255);
      return n;
    };
    ASSERT_EQ(whitePixels(), 0);
    section.PlaceCursor(0, ProfilePoints()[2].plotX);
    ASSERT_EQ(section.CursorBuffer(0), 0);
    EXPECT_GT(whitePixels(), 50);

    window_->ClickTool(6);
    EXPECT_EQ(section.CursorBuffer(0), -1);
    EXPECT_EQ(whitePixels(), 0);
    window_->ClickTool(6);
  }
  r.samples = nullptr;
  RegisterAnalysisServices(nullptr);
  RegisterDisplayServices(nullptr);
}

// The View menu's display options: each choice flips its option and the tick follows the option,
// both ways, also when the option was changed behind the menu's back (a loaded preference set).
TEST_F(BufferWindowTest, ViewMenuTicksFollowTheDisplayOptionsTheyFlip)
{
  InstallDisplayServices();
  RegisterWindow(WindowId::DataBuffers, window_.get());
  struct Case {
    const char* command;
    int32_t* option;
    bool tickedWhenSet;  // "Hide Tip Icon" is ticked while the icon is hidden
  };
  const Case cases[] = {{"32804", &g_scanSettings.showno_scales, true},
                        {"32836", &g_scanSettings.show_imageid, true},
                        {"32868", &g_scanSettings.show_time, true},
                        {"32935", &g_showTipIcon, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.command);
    QAction* item = window_->findChild<QAction*>(QString::fromLatin1(k.command));
    ASSERT_NE(item, nullptr);
    const int32_t before = *k.option;
    *k.option = 1;
    for (int n = 1; n <= 2; ++n) {
      item->trigger();
      const bool set = *k.option != 0;
      EXPECT_EQ(set, n == 2);
      EXPECT_EQ(item->isChecked(), set == k.tickedWhenSet);
    }
    *k.option = before;
  }
  RegisterDisplayServices(nullptr);
}

// The levelling scope, option and fit order are chosen with tools of the bar.
TEST_F(BufferWindowTest, LevellingChoicesSitOnTheBar)
{
  const struct {
    int tool;
    int scope, option, order;
  } steps[] = {{80, 2, 1, 1}, {81, 3, 1, 1}, {82, 4, 1, 1},  {84, 1, 1, 1},
               {83, 1, 0, 1}, {83, 1, 1, 1}, {242, 1, 1, 4}, {239, 1, 1, 1}};
  for (const auto& s : steps) {
    QAction* tool = window_->findChild<QAction*>(QString::number(s.tool));
    ASSERT_NE(tool, nullptr) << s.tool;
    tool->trigger();
    EXPECT_EQ(g_levelScope, s.scope) << s.tool;
    EXPECT_EQ(g_levelOption, s.option) << s.tool;
    EXPECT_EQ(g_filterSettings.fitOrder, s.order) << s.tool;
  }
}

// Every filter tool is a button of the filter band: the whole-image filters change the current
// buffer at once, the others only become the filter "Execute Filter" runs (ticked meanwhile).
TEST_F(BufferWindowTest, FilterToolsOfTheFilterBandRunOrArmTheirFilter)
{
  InstallDisplayServices();
  InstallAnalysisServices();
  RegisterWindow(WindowId::DataBuffers, window_.get());
  constexpr int n = 4;
  std::vector<uint16_t> samples(n * n);
  BufferRecord& r = Buffer(0);
  r.samples = samples.data();
  r.samples_x = r.samples_y = n;
  StoreValidCount(r, n * n);
  const WrappingBand* band = window_->findChild<WrappingBand*>(QStringLiteral("BF"));
  ASSERT_NE(band, nullptr);
  const struct {
    int tool;
    int pendingTool, pendingCode;
    bool runsAtOnce;
  } cases[] = {{90, 634, 68, true},    {91, 633, 78, true},    {93, 635, 74, true}, {105, 636, 113, true},
               {109, 109, 109, false}, {114, 114, 114, false}, {35, 35, 0, false}};
  for (const auto& c : cases) {
    for (int i = 0; i < n * n; ++i) samples[i] = uint16_t(1000 + 700 * ((i * 7) % 5) + 13 * i);
    const std::vector<uint16_t> before = samples;
    g_filterSettings.pendingTool = g_filterSettings.pendingCode = -1;
    QAction* tool = window_->findChild<QAction*>(QString::number(c.tool));
    ASSERT_NE(tool, nullptr) << c.tool;
    EXPECT_TRUE(band->actions().contains(tool)) << c.tool;
    tool->trigger();
    EXPECT_EQ(g_filterSettings.pendingTool, c.pendingTool) << c.tool;
    EXPECT_EQ(g_filterSettings.pendingCode, c.pendingCode) << c.tool;
    EXPECT_EQ(samples != before, c.runsAtOnce) << c.tool;
    if (!c.runsAtOnce) {
      EXPECT_TRUE(tool->isChecked()) << c.tool;
    }
  }
  g_filterSettings.pendingTool = g_filterSettings.pendingCode = 0;
  r.samples = nullptr;
}

// Every tool of the bar is on screen at any width the window takes: the bands wrap onto further
// rows instead of tucking tools behind an overflow button, and the picture starts below the last
// row. Save, Print, Execute Filter and the cross-section tools were among the tucked-away ones.
TEST_F(BufferWindowTest, EveryToolOfTheBarIsOnScreenAtAnyWidth)
{
  const char* const bandNames[] = {"BFI", "BPR", "BF", "BZM", "BCR", "FFT", "BPO"};
  for (int width : {1280, 800, 560, 420}) {
    SCOPED_TRACE(width);
    window_->resize(width, 640);
    window_->show();
    QApplication::processEvents();
    int tools = 0;
    QStringList hidden;
    for (const char* name : bandNames) {
      const auto* band = window_->findChild<QWidget*>(QString::fromLatin1(name));
      ASSERT_NE(band, nullptr) << name;
      for (QAction* action : band->actions()) {
        ++tools;
        const QToolButton* shown = nullptr;
        for (const QToolButton* button : band->findChildren<QToolButton*>())
          if (button->defaultAction() == action && button->isVisible()) shown = button;
        const QRect onWindow = shown ? QRect(shown->mapTo(window_.get(), QPoint(0, 0)), shown->size()) : QRect();
        if (!shown || !window_->rect().contains(onWindow) || onWindow.bottom() >= window_->Canvas()->y())
          hidden << action->text();
      }
    }
    EXPECT_EQ(tools, 81);
    EXPECT_TRUE(hidden.isEmpty()) << hidden.join(", ").toStdString();
  }
  window_->hide();
}

// The line under the tools says which buffer is current, that Open Data loads into it, and in the
// view-only state that acquisition is off and File > Live brings it back.
TEST_F(BufferWindowTest, TheStateLineNamesTheCurrentBufferAndTheViewOnlyState)
{
  const struct {
    int viewOnly;
    int current;
    const char* text;
  } cases[] = {
      {0, 0, "Current buffer: 1, Open Data loads into it"},
      {1, 2,
       "View only: images from disk, acquisition is off (File > Live returns to the microscope).  "
       "Current buffer: 3, Open Data loads into it"},
  };
  window_->show();
  for (const auto& c : cases) {
    g_viewOnly = c.viewOnly;
    g_currentBuffer = c.current;
    window_->UpdateToolStates();
    QApplication::processEvents();
    const auto* line = window_->findChild<QLabel*>(QStringLiteral("stateLine"));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text(), QString::fromLatin1(c.text));
    EXPECT_TRUE(line->isVisible());
    EXPECT_LE(line->geometry().bottom(), window_->Canvas()->y()) << "above the picture";
  }
  g_viewOnly = 0;
  g_currentBuffer = 0;
  window_->hide();
}

// "AtomTrack" on the zoom and tip band switches the atom-tracking display and sends the tracking
// values; with no atom-tracking band on the bar they are a radius of 1000 and gains of 0.001. The
// tool is ticked while atom tracking is on, whoever switched it.
TEST_F(BufferWindowTest, TheAtomTrackToolSwitchesAtomTrackingAndSendsItsValues)
{
  InstallDisplayServices();
  RegisterWindow(WindowId::DataBuffers, window_.get());
  Buffer(0).range_x = 1000.0f;
  QAction* tool = window_->findChild<QAction*>(QStringLiteral("150"));
  ASSERT_NE(tool, nullptr);
  EXPECT_EQ(tool->text(), QStringLiteral("AtomTrack"));
  EXPECT_TRUE(window_->findChild<WrappingBand*>(QStringLiteral("BZM"))->actions().contains(tool));
  EXPECT_TRUE(tool->isCheckable());
  EXPECT_FALSE(tool->isChecked());
  tool->trigger();
  EXPECT_EQ(g_scanSettings.atomtrack_on, 1);
  EXPECT_TRUE(tool->isChecked());
  // 1000 x 2097150 / 1000 DAC units.
  EXPECT_EQ(controller_.calls, (std::vector<std::string>{"SendCommand47 2097150 0.001000 0.001000"}));
  tool->trigger();
  EXPECT_EQ(g_scanSettings.atomtrack_on, 0);
  EXPECT_FALSE(tool->isChecked());
  EXPECT_EQ(controller_.calls.size(), 2u);

  // Switched on and off elsewhere (a loaded setting), the tick follows at the next refresh.
  g_scanSettings.atomtrack_on = 1;
  window_->UpdateToolStates();
  EXPECT_TRUE(tool->isChecked());
  g_scanSettings.atomtrack_on = 0;
  window_->UpdateToolStates();
  EXPECT_FALSE(tool->isChecked());
}

// Tool 26 shows which power spectrum it starts: the pick chosen last on the "FFT" band.
TEST_F(BufferWindowTest, TheFftToolShowsThePickChosenLast)
{
  QAction* fft = window_->findChild<QAction*>(QStringLiteral("26"));
  ASSERT_NE(fft, nullptr);
  EXPECT_EQ(fft->text(), QStringLiteral("Horizontal  FFT"));
  window_->findChild<QAction*>(QStringLiteral("1002"))->trigger();
  EXPECT_EQ(fft->text(), QStringLiteral("Vertical  FFT"));
  window_->findChild<QAction*>(QStringLiteral("1001"))->trigger();
  EXPECT_EQ(fft->text(), QStringLiteral("Horizontal  FFT"));
  window_->findChild<QAction*>(QStringLiteral("1001"))->trigger();  // its own button ends the pick
  EXPECT_EQ(g_mouseTool, -1);
}

// "Vertical" on the "FFT" band, then a click on the image: the cross-section window shows the power
// spectrum of the column under the click. A column a + b x (-1)^row of exactly 256 samples is taken
// as it is, each value divided by 256, and transforms to a at frequency 0, b at the highest
// frequency and to nothing else; with the halves swapped b sits at index 0 and a at 128,
// p = 100 ln(|X|^2) + 16384 there and 0 elsewhere, and each point shows p as a percentage of the
// largest p over the frequency |k - 128| x f / 128.
TEST_F(BufferWindowTest, VerticalFftPickShowsThePowerSpectrumOfTheClickedColumn)
{
  InstallDisplayServices();
  InstallAnalysisServices();
  RegisterWindow(WindowId::DataBuffers, window_.get());
  AcceptPresentRect();
  constexpr int n = 256;
  std::vector<uint16_t> samples(size_t(n) * n);
  for (int row = 0; row < n; ++row)
    for (int column = 0; column < n; ++column)
      samples[size_t(row) * n + column] = uint16_t(1000 + 4 * column + (row % 2 ? -500 : 500));
  BufferRecord& r = Buffer(0);
  r.samples = samples.data();
  r.samples_x = r.samples_y = n;
  r.source_mode = 11;
  r.drawmode = 0;
  r.line_freq = 2.0f;
  r.co_window_lo = 0.0f;
  r.co_window_hi = 20.0f;
  std::strcpy(r.buffername, "wave");
  StoreValidCount(r, n * n);
  window_->RedrawAll(false);
  {
    CCrossSectionDlg section(nullptr);
    RegisterWindow(WindowId::CrossSection, &section);
    section.show();
    ProfilePoints().assign(kProfilePointCount, ProfilePoint{});
    QAction* vertical = window_->findChild<QAction*>(QStringLiteral("1002"));
    ASSERT_NE(vertical, nullptr);
    EXPECT_EQ(vertical->text(), QStringLiteral("Vertical"));
    vertical->trigger();
    ASSERT_EQ(g_mouseTool, 1002);
    // The tile spans 10 .. 210 both ways: x 60 is column (60 - 10) x 256 / 200 = 64, whose a is
    // 1000 + 4 x 64 = 1256; y 110 is row (210 - 110) x 256 / 200 = 128.
    SendMouse(window_->Canvas(), QEvent::MouseButtonPress, 60, 110, Qt::LeftButton);
    SendMouse(window_->Canvas(), QEvent::MouseButtonRelease, 60, 110, Qt::NoButton);

    const double pZero = 100.0 * std::log(std::pow(1256.0, 2)) + 16384.0;  // the largest p
    const double pTop = 100.0 * std::log(std::pow(500.0, 2)) + 16384.0;
    const std::vector<ProfilePoint>& points = ProfilePoints();
    for (int k = 0; k < 256; ++k) {
      const double expected = k == 128 ? 100.0 : k == 0 ? 100.0 * pTop / pZero : 0.0;
      ASSERT_NEAR(points[size_t(k)].value, expected, 1e-3) << k;
      ASSERT_FLOAT_EQ(points[size_t(k)].x, float(std::abs(k - 128) * 2.0 / 128.0)) << k;
      ASSERT_FLOAT_EQ(points[size_t(k)].y, 128.0f) << k;
    }
    EXPECT_NEAR(points[0].value, 98.9657, 1e-3) << "100 x 17626.92 / 17811.14";
    EXPECT_EQ(points[256].plotX, -1);
    // The column's place: 64 x 10 nm / 256.
    ASSERT_NE(section.Readout(1118), nullptr);
    EXPECT_EQ(section.Readout(1118)->text(),
              QStringLiteral("Vertical Powerspectrum of Image 'wave' in Buffer #1 at x=2.5nm"));
    vertical->trigger();  // its own button ends the pick
    EXPECT_EQ(g_mouseTool, -1);
  }
  r.samples = nullptr;
  RegisterAnalysisServices(nullptr);
  RegisterDisplayServices(nullptr);
}

// Tool 26 is ticked while either pick of the FFT band, 1001 "Horizontal" or 1002 "Vertical", is the
// mouse tool, and offered in 2-D view outside derivative rendering and not on a spectrum.
TEST_F(BufferWindowTest, TheFftToolIsTickedWhileEitherPowerSpectrumPickIsTheMouseTool)
{
  auto tool = [this](int id) { return window_->findChild<QAction*>(QString::number(id)); };
  QAction* fft = tool(26);
  ASSERT_TRUE(fft && tool(1001) && tool(1002) && tool(6));
  struct Step {
    int clicked;
    int32_t mouseTool;
    bool fft, horizontal, vertical;  // the ticks of 26, 1001 and 1002 after the click
  };
  const Step steps[] = {
      {1001, 1001, true, true, false}, {1002, 1002, true, false, true},
      {6, 6, false, false, false},                                       // another tool ends the pick
      {1002, 1002, true, false, true}, {1002, -1, false, false, false},  // its own button ends it
      {1001, 1001, true, true, false},
  };
  for (const Step& k : steps) {
    SCOPED_TRACE(k.clicked);
    tool(k.clicked)->trigger();
    EXPECT_EQ(g_mouseTool, k.mouseTool);
    EXPECT_EQ(fft->isChecked(), k.fft);
    EXPECT_EQ(tool(1001)->isChecked(), k.horizontal);
    EXPECT_EQ(tool(1002)->isChecked(), k.vertical);
  }

  struct Offer {
    const char* what;
    int32_t drawmode, view3d;
    uint8_t fftFlag;
    bool enabled;
  };
  const Offer offers[] = {
      {"2-D", 0, 0, 0, true}, {"derivative", 3, 0, 0, false}, {"spectrum", 0, 0, 1, false}, {"3-D", 0, 1, 0, false}};
  BufferRecord& r = Buffer(0);
  for (const Offer& k : offers) {
    SCOPED_TRACE(k.what);
    r.drawmode = k.drawmode;
    r.view3d_draw_mode = k.view3d;
    r.fft_flag = k.fftFlag;
    window_->UpdateToolStates();
    EXPECT_EQ(fft->isEnabled(), k.enabled);
  }
  r.drawmode = r.view3d_draw_mode = 0;
  r.fft_flag = 0;
  g_mouseTool = -1;
}

// The grid-curve tool sits on the bar and can be chosen only while grid spectra are there; choosing
// it asks for a click on the image and ticks it.
TEST_F(BufferWindowTest, GridCurveToolIsOfferedWhileGridSpectraExist)
{
  QAction* tool = window_->findChild<QAction*>(QStringLiteral("53"));
  ASSERT_NE(tool, nullptr);
  EXPECT_EQ(tool->text(), QStringLiteral("Extract SPS bulk curve"));
  std::vector<SpectroscopyPoint> curves(4 * 200);
  struct Case {
    bool array;
    int32_t source, gridSize;
    bool enabled;
  };
  const Case cases[] = {
      {false, 9, 32, false}, {true, 1, 32, false}, {true, 9, 0, false}, {true, 9, 32, true}, {true, 10, 16, true}};
  const int32_t source = Buffer(0).source_mode;
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.source) + " " + std::to_string(k.gridSize));
    g_spsDataArray.points = k.array ? curves.data() : nullptr;
    g_spsDataArray.recordCount = static_cast<int32_t>(curves.size());
    g_spsDataArray.gridSize = k.gridSize;
    Buffer(0).source_mode = k.source;
    window_->UpdateToolStates();
    EXPECT_EQ(tool->isEnabled(), k.enabled);
  }
  tool->trigger();
  EXPECT_EQ(g_mouseTool, 53);
  EXPECT_EQ(window_->ToolText(15), QStringLiteral("Click on image to extract SPS curve"));
  EXPECT_TRUE(tool->isChecked());
  g_mouseTool = -1;
  g_spsDataArray.points = nullptr;
  g_spsDataArray.recordCount = g_spsDataArray.gridSize = 0;
  Buffer(0).source_mode = source;
}

// The tools whose state follows the buffers, the scan, a scheduled save and the cut-out, and the
// save status beside the File tools.
TEST_F(BufferWindowTest, ToolsFollowTilesGridSpectraSavesSpectraAndTheCutout)
{
  struct Case {
    const char* what;
    std::function<void()> set;
    std::map<int, bool> enabled;
    const char* saveStatus;
  };
  const Case cases[] = {
      {"one tile, nothing pending",
       [this] {},
       {{36, false}, {38, false}, {160, false}, {20002, true}, {51, false}, {26, true}, {43, false}},
       ""},
      {"two tiles", [this] { Buffer(1).on_screen = 1; }, {{36, true}}, ""},
      {"two tiles while scanning",
       [this] {
         Buffer(1).on_screen = 1;
         StoreScanning(1);
       },
       {{36, false}},
       ""},
      {"grid spectra",
       [this] {
         Buffer(0).source_mode = 24;
         g_spsDataArray.placementMode = 3;
       },
       {{38, true}, {160, true}},
       ""},
      {"grid spectra while scanning",
       [this] {
         Buffer(0).source_mode = 24;
         g_spsDataArray.placementMode = 5;
         StoreScanning(1);
       },
       {{38, false}, {160, true}},
       ""},
      {"save scheduled", [this] { g_autoSave.scheduled = 1; }, {{20002, false}, {51, true}}, "save data scheduled"},
      {"automatic save scheduled",
       [this] {
         g_autoSave.scheduled = 1;
         g_scanSettings.file_auto_sav = 1;
       },
       {{20002, false}, {51, false}},
       "auto save scheduled"},
      {"power spectrum", [this] { Buffer(0).fft_flag = 1; }, {{20002, false}, {26, false}}, ""},
      {"derivative mode", [this] { Buffer(0).drawmode = 3; }, {{20002, true}, {26, false}}, ""},
      {"framed print area",
       [this] {
         g_cutoutRect = ToolFrame{10, 10, 50, 50};
       },
       {{43, true}},
       ""},
  };
  StoreBufferCount(2);
  const BufferRecord saved0 = Buffer(0), saved1 = Buffer(1);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    k.set();
    window_->UpdateToolStates();
    for (const auto& [id, enabled] : k.enabled) {
      QAction* tool = window_->findChild<QAction*>(QString::number(id));
      ASSERT_NE(tool, nullptr) << id;
      EXPECT_EQ(tool->isEnabled(), enabled) << id;
    }
    auto* status = window_->findChild<QLabel*>(QStringLiteral("50"));
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->text(), QString::fromLatin1(k.saveStatus));
    Buffer(0) = saved0;
    Buffer(1) = saved1;
    StoreScanning(0);
    g_spsDataArray.placementMode = 0;
    g_autoSave = AutoSave{};
    g_scanSettings.file_auto_sav = 0;
    g_cutoutRect = ToolFrame{-1, 0, -1, 0};
  }
}

// The View menu shows and hides the bar's bands, and "Customize" offers every band by its title.
TEST_F(BufferWindowTest, BandsAreShownAndHiddenFromTheViewMenuAndTheCustomisation)
{
  window_->show();
  const struct {
    int tool;
    const char* caption;
    const char* band;
  } toggles[] = {{19, "Status", "BST"},
                 {20, "Zoom", "BZM"},
                 {79, "File Tools", "BFI"},
                 {20009, "Cross Section", "BCR"},
                 {20010, "Printout", "BPR"}};
  for (const auto& t : toggles) {
    SCOPED_TRACE(t.caption);
    QAction* tool = window_->findChild<QAction*>(QString::number(t.tool));
    WrappingBand* band = window_->findChild<WrappingBand*>(QString::fromLatin1(t.band));
    ASSERT_TRUE(tool && band);
    EXPECT_EQ(tool->text(), QString::fromLatin1(t.caption));
    EXPECT_TRUE(tool->isChecked());
    tool->trigger();
    EXPECT_TRUE(band->isHidden());
    EXPECT_FALSE(tool->isChecked());
    g_setupOpen = 1;  // refused while the setup sheet is open
    tool->trigger();
    EXPECT_TRUE(band->isHidden());
    g_setupOpen = 0;
    window_->UpdateToolStates();
    tool->trigger();
    EXPECT_FALSE(band->isHidden());
    EXPECT_TRUE(tool->isChecked());
  }
  QStringList offered;
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_TRUE(dialog);
    for (QCheckBox* box : dialog->findChildren<QCheckBox*>()) {
      offered << box->text();
      if (box->text() == QStringLiteral("Cross Section")) box->setChecked(false);
    }
    dialog->reject();
  });
  window_->findChild<QAction*>(QStringLiteral("22"))->trigger();
  offered.sort();
  EXPECT_EQ(offered,
            (QStringList{"Cross Section", "FFT", "File Tools", "Filter", "Printout", "Processing", "Status", "Zoom"}));
  EXPECT_TRUE(window_->findChild<WrappingBand*>(QStringLiteral("BCR"))->isHidden());
  EXPECT_FALSE(window_->findChild<QAction*>(QStringLiteral("20009"))->isChecked());
}

}  // namespace

namespace {

// A click as the window system reports it: queued with the rest of the user's input, to be
// delivered by the next event loop pass that takes user input (a wait that holds input back
// holds it too).
// A click at a point of a widget, through the window system's input queue, as a user's click
// arrives: a window that a dialog holds back does not take it.
void ClickAt(QWidget* widget, QPointF point)
{
  QWidget* top = widget->window();
  QWindow* window = top->windowHandle();
  ASSERT_NE(window, nullptr);
  const QPointF at = widget->mapTo(top, point);
  const QPointF global = window->mapToGlobal(at);
  QWindowSystemInterface::handleMouseEvent(window, at, global, Qt::LeftButton, Qt::LeftButton,
                                           QEvent::MouseButtonPress);
  QWindowSystemInterface::handleMouseEvent(window, at, global, Qt::NoButton, Qt::LeftButton,
                                           QEvent::MouseButtonRelease);
}

void ClickButton(QPushButton* button)
{
  ClickAt(button, QRectF(button->rect()).center());
}

}  // namespace

// Undo during a scan whose stop is never reported: the wait window's Abort takes a click and ends
// the wait long before the time-out, while a click on any other window goes nowhere meanwhile.
TEST_F(BufferWindowTest, AbortOnTheUndoWaitTakesAClickWhileOtherWindowsStayBlocked)
{
  test::TempProgramFolder folder("quorra_undo_abort_");
  for (int b = 0; b < 2; ++b) Buffer(b).samples_x = Buffer(b).samples_y = 4;
  StoreBufferCount(2);
  ASSERT_EQ(AllocateBufferMemory(), 1);
  QtDialogService dialogs;
  dialogs.SetDialogOwner(window_.get());
  ScopedDialogService dialogScope{dialogs};
  g_undoCount = 0;
  BackupForUndo(0, 1);
  ASSERT_EQ(g_undoCount, 1);
  const int savedTimeout = g_undoScanStopTimeoutMs;
  g_undoScanStopTimeoutMs = 60000;
  StoreScanning(1);  // the recording controller never reports the stop

  QWidget other;
  auto* otherButton = new QPushButton(QStringLiteral("Other"), &other);
  bool otherClicked = false;
  QObject::connect(otherButton, &QPushButton::clicked, [&] { otherClicked = true; });
  other.show();
  bool abortShown = false;
  QTimer::singleShot(300, [&] {
    ClickButton(otherButton);
    for (QWidget* top : QApplication::topLevelWidgets()) {
      auto* wait = qobject_cast<ProgressWindow*>(top);
      if (!wait || !wait->isVisible() || !wait->Abort()->isVisible()) continue;
      abortShown = wait->windowTitle() == QStringLiteral("Tarvix") &&
                   wait->Status()->text() == QStringLiteral("Waiting for scan to stop ...");
      ClickButton(wait->Abort());
    }
  });
  controller_.calls.clear();
  const auto began = std::chrono::steady_clock::now();
  window_->ClickTool(20012);
  const auto waited = std::chrono::steady_clock::now() - began;
  g_undoScanStopTimeoutMs = savedTimeout;
  StoreScanning(0);

  EXPECT_TRUE(abortShown);
  EXPECT_LT(waited, std::chrono::seconds(30)) << "the time-out is a minute";
  EXPECT_FALSE(otherClicked);
  EXPECT_EQ(g_undoCount, 1) << "an aborted wait keeps the undo level";
  EXPECT_EQ(controller_.calls, (std::vector<std::string>{"DefineScan 0", "DefineScan 1"}));
  g_undoCount = 0;
}

// The calibration script opens the tabulator; a click into the Data Buffers window places a grid
// point while the tabulator waits, and the tabulator holds back only its owner, the main window.
// The picture spans 10 .. 210 both ways for 10 nm: the click at (150, 70) lies 7 nm right of the
// left edge and 7 nm above the bottom. The scan start, 1000 and 500 Angstrom, is brought to the
// scanner's unit (Angstrom / (unit factor x 10)) and the offset in nm added, times 10:
// - unit factor 1 (nm): X = 10 x (100 + 7) = 1070.00, Y = 10 x (50 + 7) = 570.00;
// - unit factor 1000 (micrometre scanners): X = 10 x (0.1 + 7) = 71.00, Y = 10 x (0.05 + 7) = 70.50.
// Sample column and row 140 x 16 / 200 = 11.2, so 11.
TEST_F(BufferWindowTest, AGridPointClickedWhileTheTabulatorWaitsIsTabulatedAtItsPlace)
{
  InstallDisplayServices();
  InstallSetupSheetWindow();
  AcceptPresentRect();
  QWidget owner;
  auto* ownerButton = new QPushButton(QStringLiteral("Owner"), &owner);
  bool ownerClicked = false;
  QObject::connect(ownerButton, &QPushButton::clicked, [&] { ownerClicked = true; });
  RegisterWindow(WindowId::MainFrame, &owner);
  window_->setParent(&owner, window_->windowFlags());  // the main window owns the Data Buffers window
  struct GiveBack {
    CBufferWindowDlg* window;
    ~GiveBack()
    {
      window->setParent(nullptr, window->windowFlags());
      RegisterWindow(WindowId::MainFrame, nullptr);
      ResetAllServices();
    }
  } giveBack{window_.get()};
  owner.show();
  window_->show();
  struct Case {
    float unitFactor;
    const char* line;
  };
  const Case cases[] = {
      {1.0f, " 1  1070.00   570.00       11       11        0"},
      {1000.0f, " 1    71.00    70.50       11       11        0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unitFactor);
    BufferRecord& r = Buffer(0);
    r.samples_x = r.samples_y = 16;
    r.x_unit_factor = r.y_unit_factor = c.unitFactor;
    r.start_x = 1000.0f;
    r.start_y = 500.0f;
    g_currentBuffer = 0;
    g_calFactorTabulator = CalFactorTabulator{};
    window_->RedrawAll(false);

    std::vector<std::string> lines;
    bool tabulatorShown = false;
    ownerClicked = false;
    QTimer::singleShot(0, [&] {
      auto* tabulator = qobject_cast<CCalFactorDlg*>(RegisteredWindow(WindowId::CalFactor));
      ASSERT_NE(tabulator, nullptr);
      tabulatorShown = tabulator->isVisible();
      EXPECT_EQ(g_mouseTool, 1018);
      ClickAt(window_->Canvas(), QPointF(150, 70));
      ClickButton(ownerButton);
      QCoreApplication::processEvents();
      for (int i = 0; i < tabulator->PointList()->count(); ++i)
        lines.push_back(tabulator->PointList()->item(i)->text().toStdString());
      tabulator->Button(kCalFactorSkip)->click();
    });
    automation::AutomationObject object;
    const std::vector<automation::Value> args{automation::Value::MakeString(QStringLiteral("Click the grid points")),
                                              automation::Value::MakeShort('X'), automation::Value::MakeShort(1),
                                              automation::Value::MakeShort(kCalFactorSkip)};
    const automation::Reply reply = object.Dispatch({automation::Kind::Call, 0, "ShowCalibrationWindow", args});
    EXPECT_EQ(reply.result, automation::Value::MakeShort(kCalFactorSkip));
    EXPECT_TRUE(tabulatorShown);
    EXPECT_EQ(lines, std::vector<std::string>{c.line});
    EXPECT_FALSE(ownerClicked) << "the owner takes no click while the tabulator waits";
    ClickButton(ownerButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(ownerClicked) << "the owner takes clicks again once the tabulator has ended";
    g_calFactorTabulator = CalFactorTabulator{};
    CancelMouseTool();
  }
}

namespace {

// With the recent items "/data/a" to "/data/d" on show and the file commands taken away, as
// acquisition leaves them, `add` puts a file first: the items then read `first`, a, b and c, and
// "Open Data...", "Import Raw Data..." and the recent items are enabled again.
void ExpectPutFirstWithTheFileCommandsEnabled(CBufferWindowDlg& window, const std::function<void()>& add,
                                              const QString& first)
{
  InstallDisplayServices();
  RegisterWindow(WindowId::DataBuffers, &window);
  const QString saved[kRecentFileCount] = {g_recentFileMenu[0], g_recentFileMenu[1], g_recentFileMenu[2],
                                           g_recentFileMenu[3]};
  const char* const earlier[] = {"/data/a", "/data/b", "/data/c", "/data/d"};
  for (int k = 0; k < kRecentFileCount; ++k) g_recentFileMenu[k] = QString::fromLatin1(earlier[k]);
  window.ShowRecentFiles();
  EnableDataFileMenu(false);
  add();
  EXPECT_EQ(g_recentFileMenu[0], first);
  const std::pair<const char*, QString> items[] = {{"32841", first},     {"32842", "/data/a"}, {"32843", "/data/b"},
                                                   {"32844", "/data/c"}, {"115", {}},          {"40002", {}}};
  for (const auto& [command, text] : items) {
    SCOPED_TRACE(command);
    QAction* item = window.findChild<QAction*>(QString::fromLatin1(command));
    ASSERT_NE(item, nullptr);
    if (!text.isEmpty()) {
      EXPECT_EQ(item->text(), text);
    }
    EXPECT_TRUE(item->isEnabled());
  }
  for (int k = 0; k < kRecentFileCount; ++k) g_recentFileMenu[k] = saved[k];
  RegisterDisplayServices(nullptr);
}

}  // namespace

// A data file opened by name (as a script or another program hands it over) comes first in the
// window's recent items and gives the file commands back after acquisition had taken them away.
TEST_F(BufferWindowTest, OpeningADataFileListsItAndEnablesTheFileCommands)
{
  test::TempProgramFolder folder("quorra_open_recent_");
  for (const char* ext : {".STP", ".STD", ".TXT"})
    std::filesystem::copy_file(test::kGoldenDataFiles / (std::string("split_set") + ext),
                               folder.Path() / (std::string("golden") + ext));
  for (int b = 0; b < MaxBuffers; ++b) Buffer(b).samples_x = Buffer(b).samples_y = 4;
  ASSERT_EQ(AllocateBufferMemory(), 1);
  g_viewOnly = 1;
  const std::string path = (folder.Path() / "golden.STP").string();
  ExpectPutFirstWithTheFileCommandsEnabled(
      *window_, [&] { EXPECT_EQ(OpenDataFileCommand(kOpenDataCommand, window_.get(), path.c_str()), 0); },
      QString::fromStdString((folder.Path() / "golden").string()));
  g_viewOnly = 0;
  // The histogram counted from the opened file is no longer that of the buffers the next test sets up.
  std::fill(std::begin(g_histogramCurrent), std::end(g_histogramCurrent), uint8_t{0});
}

// A file put first in the recent list gives the file commands back, also after acquisition had
// taken them away: "Open Data...", "Import Raw Data..." and the recent items.
TEST_F(BufferWindowTest, AddingARecentFileEnablesTheFileCommands)
{
  ExpectPutFirstWithTheFileCommandsEnabled(
      *window_, [] { display().AddRecentFile("/data/scan1.stp"); }, QStringLiteral("/data/scan1.stp"));
}
