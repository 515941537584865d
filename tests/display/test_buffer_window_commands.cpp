#include <array>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../data/buffer_test_support.h"
#include "analysis/filter_commands.h"
#include "analysis/services.h"
#include "app/work_blocks.h"
#include "commands/acquired_data_saving.h"
#include "control/controller_state.h"
#include "control/group_enable.h"
#include "data/buffer_banks.h"
#include "data/data_folder.h"
#include "data/deferred_action.h"
#include "data/scan_settings.h"
#include "data/setup_sheet.h"
#include "data/window_layout.h"
#include "display/buffer_window_commands.h"
#include "display/cross_section_views.h"
#include "display/marker_lines.h"
#include "display/mouse_tool_state.h"
#include "display/tile_drawing.h"
#include "display/tool_mouse.h"
#include "platform/file_dialog_service.h"
#include "platform/window_registry.h"
#include "rendering_test_support.h"
#include "tile_layout_support.h"
#include "undo_folder_support.h"

using namespace quorra;

namespace {

class BufferWindowCommandTest : public test::BufferTest {
 protected:
  void SetUp() override
  {
    test::EnsureGuiApp();
    BufferTest::SetUp();
    ResetMouseToolState();
    savedFolder_ = g_dataFolder;
    g_highVoltageOn = 1;
  }
  void TearDown() override
  {
    g_dataFolder = savedFolder_;
    g_highVoltageOn = 0;
    ResetMouseToolState();
    BufferTest::TearDown();
  }

  DataFolder savedFolder_{};
  TestFileDialogService dialogs_;
  ScopedFileDialogService scopedDialogs_{dialogs_};
};

TEST_F(BufferWindowCommandTest, TheChosenDataFolderIsKeptWhole)
{
  std::snprintf(g_dataFolder.drive, sizeof g_dataFolder.drive, "%s", "");
  std::snprintf(g_dataFolder.directory, sizeof g_dataFolder.directory, "%s", "/old/");
  const struct {
    std::vector<std::string> answer;  // empty: cancelled
    const char* directory;
  } cases[] = {
      {{"/home/ann/scans"}, "/home/ann/scans/"},
      {{"/home/ann/scans/"}, "/home/ann/scans/"},
      {{}, "/home/ann/scans/"},     // cancelled: unchanged
      {{"/"}, "/home/ann/scans/"},  // shorter than two characters
      {{"/data"}, "/data/"},
  };
  for (const auto& c : cases) {
    if (!c.answer.empty()) dialogs_.QueueAccept(c.answer);
    RunBufferMenuCommand(kMenuSelectFolder, nullptr);
    EXPECT_STREQ(g_dataFolder.directory, c.directory);
    EXPECT_STREQ(g_dataFolder.drive, "");
    ASSERT_FALSE(dialogs_.requests.empty());
    EXPECT_EQ(dialogs_.requests.back().title, "Select Folder for Data Save and Open");
    EXPECT_TRUE(dialogs_.requests.back().folderOnly);
  }
}

// The folder browser belongs to the main window, whichever window's menu opened it.
TEST_F(BufferWindowCommandTest, TheFolderBrowserIsOwnedByTheMainWindow)
{
  QObject main, buffers;
  RegisterWindow(WindowId::MainFrame, &main);
  RunBufferMenuCommand(kMenuSelectFolder, &buffers);
  RegisterWindow(WindowId::MainFrame, nullptr);
  ASSERT_EQ(dialogs_.requests.size(), 1u);
  EXPECT_EQ(dialogs_.requests.back().owner, &main);
}

// "Save Data" and "Save Data As...": a Fourier transform is refused before anything is asked or
// written; "Save Data" on a buffer without a name asks for one as "Save Data As..." does, and on a
// named buffer saves at once (during a scan the save is scheduled).
TEST_F(BufferWindowCommandTest, SaveCommandsRefuseFourierDataAndAskForAMissingName)
{
  const char* const refused = "Unable to save data as FFT, please undo FFT.";
  const struct {
    int command;
    bool fft;
    const char* name;
    bool warned, askedName, scheduled;
  } cases[] = {
      {kMenuSaveData, true, "img", true, false, false},    {kMenuSaveDataAs, true, "img", true, false, false},
      {kMenuSaveData, false, "", false, true, false},      {kMenuSaveData, false, "img", false, false, true},
      {kMenuSaveDataAs, false, "img", false, true, false},
  };
  g_currentBuffer = 0;
  StoreScanning(1);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.command) + (c.fft ? " fft " : " ") + c.name);
    Buffer(0).fft_flag = c.fft;
    std::snprintf(Buffer(0).buffername, sizeof Buffer(0).buffername, "%s", c.name);
    g_autoSave = {};
    const size_t boxes = boxes_.Boxes().size(), asked = dialogs_.requests.size();
    RunBufferMenuCommand(c.command, nullptr);  // a name asked for is cancelled
    ASSERT_EQ(boxes_.Boxes().size(), boxes + (c.warned ? 1 : 0));
    if (c.warned) {
      EXPECT_EQ(boxes_.Boxes().back().text, refused);
    }
    ASSERT_EQ(dialogs_.requests.size(), asked + (c.askedName ? 1 : 0));
    if (c.askedName) {
      EXPECT_EQ(dialogs_.requests.back().title, "Save As");
    }
    EXPECT_EQ(g_autoSave.scheduled, c.scheduled ? 1 : 0);
  }
  StoreScanning(0);
  g_autoSave = {};
}

// "Square Zoom Area" squares a zoom frame being drawn, whichever way the option goes, by the
// longer side from the first corner; without a zoom tool the frame is left alone.
TEST_F(BufferWindowCommandTest, SquareZoomAreaSquaresTheActiveZoomFrame)
{
  ASSERT_TRUE(CreateScreenBitmap());
  ASSERT_TRUE(AllocateMarkerPixels());
  const struct {
    int tool, option;
    ToolFrame before, after;
  } cases[] = {
      {6, 0, {10, 10, 40, 20}, {10, 10, 40, 40}},  {7, 1, {10, 10, 20, 50}, {10, 10, 50, 50}},
      {6, 1, {30, 30, 10, 20}, {30, 30, 10, 50}},  {7, 0, {10, 10, 30, 30}, {10, 10, 30, 30}},
      {-1, 0, {10, 10, 40, 20}, {10, 10, 40, 20}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tool);
    g_mouseTool = c.tool;
    g_scanSettings.zoom_square = c.option;
    g_zoomFrame = c.before;
    RunBufferMenuCommand(kMenuSquareZoom, nullptr);
    EXPECT_EQ(g_scanSettings.zoom_square, c.option ? 0 : 1);
    EXPECT_EQ(g_zoomFrame.left, c.after.left);
    EXPECT_EQ(g_zoomFrame.top, c.after.top);
    EXPECT_EQ(g_zoomFrame.right, c.after.right);
    EXPECT_EQ(g_zoomFrame.bottom, c.after.bottom);
  }
  g_scanSettings.zoom_square = 0;
  FreeScreenBitmap();
}

TEST_F(BufferWindowCommandTest, ToolButtonsToggleTheirMouseToolsAndReplaceOthers)
{
  OnToolClick(6, nullptr);
  EXPECT_EQ(g_mouseTool, 6);
  EXPECT_EQ(g_promptText, "Pick center of zoom area");
  OnToolClick(6, nullptr);  // its own button again ends it
  EXPECT_EQ(g_mouseTool, -1);
  EXPECT_EQ(g_promptText, " ");
  OnToolClick(23, nullptr);
  EXPECT_EQ(g_mouseTool, 101);
  OnToolClick(25, nullptr);  // another tool replaces it at once
  EXPECT_EQ(g_mouseTool, 103);
  EXPECT_EQ(g_promptText, "Pick start & end points for cross section");
  OnToolClick(44, nullptr);
  EXPECT_EQ(g_mouseTool, 44);
  EXPECT_EQ(g_cutoutRect.left, -1);
  EXPECT_EQ(g_cutoutRect.right, -1);
  EXPECT_EQ(g_promptText, "Pick corner of area, to frame hold left button down");

  // Scrolling wraps at both ends.
  StoreBufferCount(4);
  g_currentBuffer = 0;
  OnToolClick(252, nullptr);
  EXPECT_EQ(g_currentBuffer, 3);
  OnToolClick(251, nullptr);
  EXPECT_EQ(g_currentBuffer, 0);
}

// "Realtime" asks whether mouse tool 104 is on, not whether the live profile is: "Unzoom" ends both,
// and a later "Realtime" starts the profile again.
TEST_F(BufferWindowCommandTest, UnzoomEndsTheLiveProfileAndRealtimeStartsItAgain)
{
  test::TempProgramFolder folder("unzoom_live_");
  ASSERT_TRUE(CreateScreenBitmap());
  ASSERT_TRUE(AllocateMarkerPixels());
  g_currentBuffer = 0;
  const struct {
    int tool, mouseTool, live;
  } steps[] = {{27, 104, 1}, {4, -1, 0}, {27, 104, 1}, {27, -1, 0}};
  for (const auto& s : steps) {
    OnToolClick(s.tool, nullptr);
    EXPECT_EQ(g_mouseTool, s.mouseTool) << s.tool;
    EXPECT_EQ(g_liveProfile, s.live) << s.tool;
  }
  FreeScreenBitmap();
}

// Any command that ends the mouse tools ends the live profile with them: after "2 D" the profile
// no longer draws, and the next "Realtime" turns it on rather than off.
TEST_F(BufferWindowCommandTest, TwoDViewEndsTheLiveProfileWithItsTool)
{
  test::TempProgramFolder folder("two_d_live_");
  ASSERT_TRUE(CreateScreenBitmap());
  ASSERT_TRUE(AllocateMarkerPixels());
  g_currentBuffer = 0;
  OnToolClick(27, nullptr);
  EXPECT_EQ(g_mouseTool, 104);
  EXPECT_EQ(g_liveProfile, 1);
  RunBufferMenuCommand(kMenuView2D, nullptr);
  EXPECT_EQ(g_mouseTool, -1);
  EXPECT_EQ(g_liveProfile, 0);
  OnToolClick(27, nullptr);
  EXPECT_EQ(g_mouseTool, 104);
  EXPECT_EQ(g_liveProfile, 1);
  FreeScreenBitmap();
}

// The levelling choices of the bar: four scope buttons, the option switch and four fit orders.
TEST_F(BufferWindowCommandTest, LevellingScopeOptionAndFitOrderFollowTheirButtons)
{
  ASSERT_EQ(g_levelScope, 1);
  ASSERT_EQ(g_levelOption, 1);
  ASSERT_EQ(g_filterSettings.fitOrder, 1);
  const struct {
    int tool, scope, option, order;
  } steps[] = {{80, 2, 1, 1}, {81, 3, 1, 1},  {82, 4, 1, 1},  {84, 1, 1, 1},  {83, 1, 0, 1},
               {83, 1, 1, 1}, {240, 1, 1, 2}, {241, 1, 1, 3}, {242, 1, 1, 4}, {239, 1, 1, 1}};
  for (const auto& s : steps) {
    OnToolClick(s.tool, nullptr);
    EXPECT_EQ(g_levelScope, s.scope) << s.tool;
    EXPECT_EQ(g_levelOption, s.option) << s.tool;
    EXPECT_EQ(g_filterSettings.fitOrder, s.order) << s.tool;
  }
}

// What the cross-section window is asked after each click on the bar.
class MarkersBoxRecorder : public AnalysisServicesStandIn {
 public:
  void ShowCrossSectionMarkersBox(bool shown) override { boxShown.push_back(shown); }
  std::vector<bool> boxShown;
};

TEST_F(BufferWindowCommandTest, RealtimeProfileAngleToolCancelSaveAndTheSetupSheet)
{
  MarkersBoxRecorder crossSection;
  RegisterAnalysisServices(&crossSection);
  ASSERT_TRUE(CreateScreenBitmap());
  ASSERT_TRUE(AllocateMarkerPixels());

  // While the setup sheet is open no tool acts.
  g_setupOpen = 1;
  OnToolClick(6, nullptr);
  EXPECT_EQ(g_mouseTool, -1);
  EXPECT_TRUE(crossSection.boxShown.empty());
  g_setupOpen = 0;

  // "Realtime" takes the line cursor off the current buffer's tile and starts the live profile;
  // its own button or another tool ends it.
  Buffer(0).tile_index = 3;
  g_currentBuffer = 0;
  g_lineCursorList[3] = &g_lineCursors[3];
  g_tileCrossSections[0].kind = 0;
  OnToolClick(27, nullptr);
  EXPECT_EQ(g_mouseTool, 104);
  EXPECT_EQ(g_liveProfile, 1);
  EXPECT_EQ(g_lineCursorList[3], nullptr);
  EXPECT_EQ(g_tileCrossSections[0].kind, -1);
  OnToolClick(27, nullptr);
  EXPECT_EQ(g_mouseTool, -1);
  EXPECT_EQ(g_liveProfile, 0);
  OnToolClick(27, nullptr);
  OnToolClick(23, nullptr);
  EXPECT_EQ(g_mouseTool, 101);
  EXPECT_EQ(g_liveProfile, 0);
  EXPECT_EQ(crossSection.boxShown, (std::vector<bool>{false, true, false, true}));

  // "Measure angle" ends by its own button; during a scan the window is then redrawn later.
  OnToolClick(33, nullptr);
  EXPECT_EQ(g_mouseTool, 118);
  EXPECT_EQ(g_statusDescriptions[31], "angle[\xB0]");
  StoreScanning(1);
  g_deferredAction = DeferredAction{};
  OnToolClick(33, nullptr);
  EXPECT_EQ(g_mouseTool, -1);
  EXPECT_EQ(g_deferredAction.state, 1);
  EXPECT_EQ(g_deferredAction.action, 8);
  StoreScanning(0);
  g_deferredAction = DeferredAction{};

  // The read-outs' descriptions.
  OnToolClick(6, nullptr);
  EXPECT_EQ(g_statusDescriptions[16], "dimensions of framed area");
  OnToolClick(25, nullptr);
  EXPECT_EQ(g_statusDescriptions[16], "distance from start point");
  EXPECT_EQ(g_statusDescriptions[31], "vector length");

  // "Cancel Save" drops a save the user scheduled, not an automatic one.
  for (const int automatic : {0, 1}) {
    g_scanSettings.file_auto_sav = automatic;
    g_autoSave.scheduled = 1;
    OnToolClick(51, nullptr);
    EXPECT_EQ(g_autoSave.scheduled, automatic) << automatic;
  }
  g_scanSettings.file_auto_sav = 0;
  g_autoSave = AutoSave{};

  RegisterAnalysisServices(nullptr);
  ResetMarkerLines();
  ForgetCrossSections(-1);
  FreeScreenBitmap();
  FreeWorkBlocks();
}

// What the levelling is asked to do.
class LevellingRecorder : public AnalysisServicesStandIn {
 public:
  void LevelFlatten(int buffer, int scope, const std::array<int32_t, 9>& options) override
  {
    calls.push_back({buffer, scope, options[3], options[4]});
  }
  std::vector<std::array<int, 4>> calls;
};

TEST_F(BufferWindowCommandTest, ThreeDViewOffersLevellingForRenderedDataAndShowsASpectrumRaw)
{
  LevellingRecorder levelling;
  RegisterAnalysisServices(&levelling);
  Buffer(0).samples_x = Buffer(0).samples_y = 8;
  StoreBufferCount(1);
  ASSERT_EQ(AllocateBufferMemory(), 1);
  g_currentBuffer = 0;
  const char* question =
      "In most cases raw data should be\nleveled before rendering them 3d.\nDo you want to do that now?\n(Data will "
      "be changed but\nyou can use UNDO to restore them later)";
  struct Case {
    const char* what;
    int32_t drawmode;
    uint8_t fft;
    char history;  // one processing code in the history, 0 none
    int answer;    // 6 Yes, 7 No, 0 no question expected
    bool levelled;
    int32_t drawmodeAfter;
  };
  const Case cases[] = {
      {"raw", 0, 0, 0, 0, false, 0},
      {"rendered, answered Yes", 1, 0, 0, 6, true, 1},
      {"rendered, answered No", 1, 0, 0, 7, false, 1},
      {"levelled before ('G')", 1, 0, 'G', 0, false, 1},
      {"levelled before ('@')", 2, 0, '@', 0, false, 2},
      {"levelled before ('B')", 1, 0, 'B', 0, false, 1},
      {"other processing", 1, 0, 'M', 6, true, 1},
      {"logarithmic spectrum", 5, 1, 0, 0, false, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    BufferRecord& r = Buffer(0);
    r.drawmode = k.drawmode;
    r.fft_flag = k.fft;
    std::memset(r.filter_history, 0, sizeof r.filter_history);
    r.filter_history[5] = static_cast<uint8_t>(k.history);
    r.view3d_draw_mode = -2;
    levelling.calls.clear();
    const size_t asked = boxes_.Boxes().size();
    if (k.answer) boxes_.QueueAnswer(k.answer);
    RunBufferMenuCommand(kMenuView3D, nullptr);
    ASSERT_EQ(boxes_.Boxes().size(), asked + (k.answer ? 1 : 0));
    if (k.answer) {
      EXPECT_EQ(boxes_.Boxes().back().text, question);
    }
    using Calls = std::vector<std::array<int, 4>>;
    const Calls expected = k.levelled ? Calls{{0, 1, 237, 1}} : Calls{};
    EXPECT_EQ(levelling.calls, expected);
    EXPECT_EQ(r.drawmode, k.drawmodeAfter);
    EXPECT_EQ(r.view3d_draw_mode, 1);
  }
  RegisterAnalysisServices(nullptr);
}

}  // namespace
