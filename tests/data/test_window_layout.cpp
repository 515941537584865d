// Window compositions ("COMP.STA", "COMP.CMP"), the fit to the Data Buffers window and the
// desktop layouts.
#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "data/window_layout.h"
#include "settings_test_support.h"

namespace quorra::test {
namespace {

class FakeWindow : public LayoutWindow {
 public:
  explicit FakeWindow(CompositionRect rect, bool visible = true) : rect(rect), visible(visible) {}
  CompositionRect ScreenRect() const override { return rect; }
  CompositionRect ClientRect() const override
  {
    return {0, 0, rect.right - rect.left - border, rect.bottom - rect.top - border};
  }
  bool IsVisible() const override { return visible; }
  void MoveTo(int32_t left, int32_t top) override
  {
    rect = {left, top, left + rect.right - rect.left, top + rect.bottom - rect.top};
    ++moves;
  }
  void ResizeTo(int32_t width, int32_t height) override
  {
    rect = {rect.left, rect.top, rect.left + width, rect.top + height};
  }
  void SetShown(bool shown) override { visible = shown; }
  void AfterRestore(int32_t flag) override { restoredFlag = flag; }

  CompositionRect rect;
  bool visible;
  int32_t border = 0;
  int moves = 0;
  int32_t restoredFlag = -1;
};

class FakeDesktop : public LayoutDesktop {
 public:
  CompositionRect DesktopRect() const override { return {0, 0, 1600, 1000}; }
  bool MainWindowMinimised() const override { return minimised; }
  bool minimised = false;
};

float* LiveWindow(int c, int w)
{
  return g_windowCompositions.windows[c * kWindowsPerComposition + w];
}

class WindowLayoutTest : public SettingsTest {
 protected:
  // Every entry different and exact in six decimals: c x 1000 + w x 20 + k + 0.25.
  void FillKnownCompositions()
  {
    for (int c = 0; c < kCompositionCount; ++c) {
      g_windowCompositions.rects[c] = {c, c + 1, 300 + c, 200 + c};
      for (int w = 0; w < kWindowsPerComposition; ++w) {
        for (int k = 0; k < kEntriesPerWindow; ++k)
          LiveWindow(c, w)[k] = static_cast<float>(c * 1000 + w * 20 + k) + 0.25f;
      }
    }
  }
};

TEST_F(WindowLayoutTest, CompStaGoldenAndRoundTripKeepsTheRunTimeEntries)
{
  FillKnownCompositions();
  g_layoutChanged = 1;
  ASSERT_EQ(SaveLayoutFile(root_), 1);
  EXPECT_EQ(g_layoutChanged, 0);
  ExpectGolden("COMP.STA", "COMP.STA");
  const WindowComposition written = g_windowCompositions;

  ResetWindowLayout();
  for (int c = 0; c < kCompositionCount; ++c) {
    for (int w = 0; w < kWindowsPerComposition; ++w) {
      for (int k : {1, 6, 14, 15, 19}) LiveWindow(c, w)[k] = -7.0f;
    }
  }
  ASSERT_EQ(LoadLayoutFile(root_), 1);
  for (int c = 0; c < kCompositionCount; ++c) {
    EXPECT_EQ(g_windowCompositions.rects[c].right, written.rects[c].right);
    for (int w = 0; w < kWindowsPerComposition; ++w) {
      for (int k = 0; k < kEntriesPerWindow; ++k) {
        const bool runTime = k == 1 || k == 6 || k == 14 || k == 15 || k == 19;
        EXPECT_EQ(LiveWindow(c, w)[k], runTime ? -7.0f : written.windows[c * 20 + w][k]) << c << " " << w << " " << k;
      }
    }
  }
  // The saved block holds the file in full, w19 included.
  // The file's floats, bit for bit.
  // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison)
  EXPECT_EQ(std::memcmp(g_savedCompositions.windows, written.windows, sizeof written.windows), 0);

  // With the run-time entries at zero, reading into a cleared state and writing again gives the
  // same bytes.
  for (int i = 0; i < kCompositionCount * kWindowsPerComposition; ++i) {
    for (int k : {1, 6, 14, 15, 19}) g_windowCompositions.windows[i][k] = 0.0f;
  }
  ASSERT_EQ(SaveLayoutFile(root_), 1);
  const std::string bytes = Get("COMP.STA");
  ResetWindowLayout();
  ASSERT_EQ(LoadLayoutFile(root_), 1);
  ASSERT_EQ(SaveLayoutFile(root_), 1);
  EXPECT_EQ(Get("COMP.STA"), bytes);
}

TEST_F(WindowLayoutTest, CompStaRejectsWrongCountsAndLeavesTheLiveBlock)
{
  FillKnownCompositions();
  ASSERT_EQ(SaveLayoutFile(root_), 1);
  const std::string good = Get("COMP.STA");
  auto replaced = [&good](const std::string& from, const std::string& to) {
    std::string text = good;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  struct Case {
    const char* what;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"version 5", replaced("CompFileVers  4", "CompFileVers  5")},
      {"nine compositions", replaced("LayoutNrComps 10", "LayoutNrComps 9")},
      {"21 windows", replaced("WindowsInComp 20", "WindowsInComp 21")},
      {"composition 10", replaced("LayoutWindow  9 ", "LayoutWindow  10 ")},
      {"window 20", replaced("BufferWindow  19", "BufferWindow  20")},
      {"value lines missing", good.substr(0, good.find("BufferWindow  1\r\n") + 17 + 30)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetWindowLayout();
    LiveWindow(3, 3)[2] = 123.0f;
    Put("COMP.STA", c.text);
    EXPECT_EQ(LoadLayoutFile(root_), 0);
    EXPECT_EQ(LiveWindow(3, 3)[2], 123.0f);
  }
  EXPECT_EQ(LoadLayoutFile(root_ + "absent/"), 0);
}

TEST_F(WindowLayoutTest, CompStaWindowsReachingPastTheEditorsAreaComeBackAsSaved)
{
  // A composition saved for a large Data Buffers window: the fit scales it to the window, so
  // the load must not cut it to any fixed area.
  float* w = LiveWindow(4, 2);
  w[0] = 1.0f;  // frame: left 1270, 100 wide, bottom 1100
  w[2] = 1270.0f;
  w[3] = 1100.0f;
  w[4] = 100.0f;
  w[5] = 50.0f;
  w[13] = 1.0f;  // image: its bottom below its height
  w[7] = 30.0f;
  w[8] = 10.0f;
  w[9] = 2000.0f;
  w[10] = 60.0f;
  float* hidden = LiveWindow(4, 3);  // a window without frame or image keeps what it stores
  hidden[2] = 5000.0f;
  ASSERT_EQ(SaveLayoutFile(root_), 1);
  ResetWindowLayout();
  ASSERT_EQ(LoadLayoutFile(root_), 1);
  const float* loaded = LiveWindow(4, 2);
  EXPECT_EQ((std::vector<float>{loaded[2], loaded[3], loaded[4], loaded[5]}),
            (std::vector<float>{1270.0f, 1100.0f, 100.0f, 50.0f}));
  EXPECT_EQ((std::vector<float>{loaded[7], loaded[8], loaded[9], loaded[10]}),
            (std::vector<float>{30.0f, 10.0f, 2000.0f, 60.0f}));
  EXPECT_EQ(LiveWindow(4, 3)[2], 5000.0f);
}

TEST_F(WindowLayoutTest, ObsoleteBinaryLayoutFromHandMadeFixtures)
{
  struct Case {
    const char* fixture;
    int result;
    const char* message;
  };
  for (const Case& c :
       {Case{"COMP_version3.CMP", 0, "Buffer window layout file COMP.CMP\nis obsolete and can not be loaded"},
        Case{"COMP_12comps.CMP", 0, "COMP.CMP: MaxCompList too large"},
        Case{"COMP_21windows.CMP", 0, "COMP.CMP: MaxComp too large"},
        Case{"COMP_21entries.CMP", 0, "COMP.CMP: NrEntries too large"}, Case{"COMP_v4.CMP", 1, nullptr}}) {
    SCOPED_TRACE(c.fixture);
    boxes_.Clear();
    ResetWindowLayout();
    Put("COMP.CMP", ReadBytes(GoldenPath(c.fixture)));
    EXPECT_EQ(LoadObsoleteLayoutFile(root_), c.result);
    if (c.message)
      EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.message});
    else
      EXPECT_TRUE(BoxTexts().empty());
  }
  // The fixture's window 0 has negative left offsets and bottoms below their heights:
  // normalised in the live block, as stored in the saved one.
  EXPECT_EQ(g_windowCompositions.rects[4].right, 304);
  EXPECT_EQ(LiveWindow(4, 0)[2], 0.0f);
  EXPECT_EQ(LiveWindow(4, 0)[7], 0.0f);
  EXPECT_EQ(LiveWindow(4, 0)[3], 80.0f);
  EXPECT_EQ(LiveWindow(4, 0)[8], 40.0f);
  EXPECT_EQ(g_savedCompositions.windows[80][2], -5.0f);
  EXPECT_EQ(LiveWindow(4, 1)[2], 10.0f);
  EXPECT_EQ(LiveWindow(4, 1)[6], 0.0f);  // w6 is not taken from files
  // A file that ends inside the entries is refused and leaves the layout alone.
  ResetWindowLayout();
  Put("COMP.CMP", ReadBytes(GoldenPath("COMP_v4.CMP")).substr(0, 1000));
  EXPECT_EQ(LoadObsoleteLayoutFile(root_), 0);
  EXPECT_EQ(g_windowCompositions.rects[4].right, 0);
}

TEST_F(WindowLayoutTest, FitScalesByTheTighterSideAndSkipsEmptyCompositions)
{
  FakeWindow dataBuffers({0, 0, 10, 10});
  dataBuffers.border = 0;
  g_layoutWindows[kDataBuffersSlot] = &dataBuffers;
  g_desktopLayout[kDataBuffersSlot] = {0, 0, 400, 400, kShownFlag};
  auto frame = [](int c, float width, float height) {
    float* w = g_savedCompositions.windows[c * kWindowsPerComposition];
    w[0] = LiveWindow(c, 0)[0] = 1.0f;
    w[2] = 0.0f;
    w[3] = height;  // bottom
    w[4] = width;
    w[5] = height;
  };
  frame(0, 200.0f, 100.0f);                       // twice as wide: scaled by the width
  frame(1, 100.0f, 200.0f);                       // twice as high: scaled by the height
  g_savedCompositions.rects[2] = {0, 0, 55, 66};  // no shown window: rectangle kept
  g_savedCompositions.rects[3] = {0, 0, 0, 50};   // empty: no division by zero
  g_scanSettings.comp_entry = 1;
  FitCompositionsToWindow();
  EXPECT_FLOAT_EQ(LiveWindow(0, 0)[4], 400.0f);
  EXPECT_FLOAT_EQ(LiveWindow(0, 0)[5], 200.0f);
  EXPECT_FLOAT_EQ(LiveWindow(1, 0)[4], 200.0f);
  EXPECT_FLOAT_EQ(LiveWindow(1, 0)[5], 400.0f);
  EXPECT_EQ(LiveWindow(1, 0)[16], 46.0f);
  EXPECT_EQ(g_windowCompositions.rects[0].right, 400);
  EXPECT_EQ(g_savedCompositions.rects[2].right, 55);
  EXPECT_FLOAT_EQ(g_compositionAspect, 2.0f);
  EXPECT_EQ(dataBuffers.rect.right, 400);
  EXPECT_EQ(dataBuffers.rect.bottom, 400);
}

TEST_F(WindowLayoutTest, WindowsBeyondTheDesktopComeBack)
{
  const CompositionRect desktop = {0, 0, 1600, 1000};
  struct Case {
    CompositionRect rect;
    bool visible;
    int result;
    int32_t left, top;
  };
  for (const Case& c :
       {Case{{1590, 10, 1700, 100}, true, 1, 1500, 10}, Case{{10, 990, 100, 1100}, true, 1, 10, 950},
        Case{{-500, 10, -400, 100}, true, 0, -500, 10}, Case{{1590, 990, 1700, 1100}, false, 1, 1590, 990},
        Case{{1570, 970, 1700, 1100}, true, 0, 1570, 970}}) {
    FakeWindow window(c.rect, c.visible);
    EXPECT_EQ(MoveWindowOntoDesktop(desktop, &window), c.result);
    EXPECT_EQ(window.rect.left, c.left);
    EXPECT_EQ(window.rect.top, c.top);
  }
  EXPECT_EQ(MoveWindowOntoDesktop(desktop, nullptr), 0);

  FakeDesktop screen;
  g_layoutDesktop = &screen;
  FakeWindow far({3000, 10, 3100, 100});
  g_layoutWindows[19] = &far;
  g_allowDualScreens = 1;
  KeepWindowsOnDesktop();
  EXPECT_EQ(far.rect.left, 3000);
  g_allowDualScreens = 0;
  KeepWindowsOnDesktop();
  EXPECT_EQ(far.rect.left, 1500);
}

// Beyond the rule for windows far off the desktop, a window is kept wholly on it: a window that only
// reaches past an edge moves in by as much, one larger than the desktop shrinks to it (as far as the
// window allows) and then lies at its top or left edge.
TEST_F(WindowLayoutTest, WindowsReachingPastAnEdgeAreFittedOntoTheDesktop)
{
  struct SizedWindow : FakeWindow {
    using FakeWindow::FakeWindow;
    void ResizeTo(int32_t width, int32_t height) override
    {
      asked = {width, height};
      FakeWindow::ResizeTo(std::max(width, minWidth), std::max(height, minHeight));
    }
    int32_t minWidth = 0, minHeight = 0;
    std::pair<int32_t, int32_t> asked{-1, -1};
  };
  const CompositionRect small = {0, 0, 1366, 768};
  struct Case {
    const char* what;
    CompositionRect rect;
    bool visible;
    int32_t minHeight;
    int result;
    CompositionRect after;
    std::pair<int32_t, int32_t> asked;
  };
  const Case cases[] = {
      {"inside", {100, 100, 500, 400}, true, 0, 0, {100, 100, 500, 400}, {-1, -1}},
      {"right edge", {1000, 60, 1640, 598}, true, 0, 1, {726, 60, 1366, 598}, {-1, -1}},
      {"bottom edge", {1000, 700, 1340, 864}, true, 0, 1, {1000, 604, 1340, 768}, {-1, -1}},
      {"left and top", {-30, -10, 270, 90}, true, 0, 1, {0, 0, 300, 100}, {-1, -1}},
      {"taller than the desktop", {100, 100, 1336, 1097}, true, 0, 1, {100, 0, 1336, 768}, {1236, 768}},
      {"cannot shrink", {100, 100, 1336, 1097}, true, 900, 1, {100, 0, 1336, 900}, {1236, 768}},
      {"hidden", {1000, 700, 1340, 864}, false, 0, 0, {1000, 700, 1340, 864}, {-1, -1}},
  };
  for (const Case& c : cases) {
    SizedWindow window(c.rect, c.visible);
    window.minHeight = c.minHeight;
    EXPECT_EQ(FitWindowOnDesktop(small, &window), c.result) << c.what;
    EXPECT_EQ(window.rect.left, c.after.left) << c.what;
    EXPECT_EQ(window.rect.top, c.after.top) << c.what;
    EXPECT_EQ(window.rect.right, c.after.right) << c.what;
    EXPECT_EQ(window.rect.bottom, c.after.bottom) << c.what;
    EXPECT_EQ(window.asked, c.asked) << c.what;
  }
  EXPECT_EQ(FitWindowOnDesktop(small, nullptr), 0);

  // A restored desktop: the Scan and Approach window reaching 40 pixels past the right edge and the
  // Buffer Assignment window past the bottom come in; a window far off still takes the old rule.
  FakeDesktop screen;
  g_layoutDesktop = &screen;
  FakeWindow scan({1000, 60, 1640, 598}), assignment({1000, 860, 1340, 1024}), far({3000, 10, 3100, 100});
  g_layoutWindows[1] = &scan;
  g_layoutWindows[10] = &assignment;
  g_layoutWindows[19] = &far;
  g_allowDualScreens = 0;
  KeepWindowsOnDesktop();
  EXPECT_EQ(scan.rect.left, 960);
  EXPECT_EQ(scan.rect.top, 60);
  EXPECT_EQ(assignment.rect.left, 1000);
  EXPECT_EQ(assignment.rect.top, 836);
  EXPECT_EQ(far.rect.left, 1500);
  for (LayoutWindow*& window : g_layoutWindows) window = nullptr;
}

// Every tool window beyond the desktop comes back onto it, the windows in their fixed order from the
// Data Buffers window to "Aux I/O channels"; the electrochemistry viewer stays where it is.
TEST_F(WindowLayoutTest, KeepOnDesktopMovesEveryToolWindowInItsOrderButTheElectrochemistryViewer)
{
  struct LoggedWindow : FakeWindow {
    LoggedWindow() : FakeWindow({3000, 10, 3100, 100}) {}
    void MoveTo(int32_t left, int32_t top) override
    {
      FakeWindow::MoveTo(left, top);
      log->push_back(slot);
    }
    int slot = 0;
    std::vector<int>* log = nullptr;
  };
  FakeDesktop screen;
  g_layoutDesktop = &screen;
  std::vector<int> moved;
  LoggedWindow windows[kDesktopSlotCount];
  for (int slot = 0; slot < kDesktopSlotCount; ++slot) {
    windows[slot].slot = slot;
    windows[slot].log = &moved;
    g_layoutWindows[slot] = &windows[slot];
  }
  g_allowDualScreens = 0;
  KeepWindowsOnDesktop();
  // Data Buffers, Buffer Assignment, Cross Section Analysis, comments, Script Editor, Color Editor,
  // Layout Editor, Data Rendering, Bitmap View, Filter Toolbox, point-spectroscopy viewer, signal
  // monitor, Buffer Info, AC Mode Controls, Scan and Approach Control, Servo Control, Aux I/O.
  EXPECT_EQ(moved, (std::vector<int>{4, 10, 13, 14, 24, 8, 9, 5, 12, 7, 15, 3, 11, 23, 1, 0, 19}));
  EXPECT_EQ(windows[kElectrochemistryViewerSlot].rect.left, 3000);
  EXPECT_EQ(windows[kSpectroscopyViewerSlot].rect.left, 1500);
  for (LayoutWindow*& window : g_layoutWindows) window = nullptr;
}

TEST_F(WindowLayoutTest, DesktopFilesGoldenAndSlotLimits)
{
  FakeDesktop screen;
  g_layoutDesktop = &screen;
  FakeWindow servo({10, 20, 310, 220}, true);
  FakeWindow editor({100, 100, 500, 400}, false);
  g_layoutWindows[0] = &servo;
  g_layoutWindows[kScriptEditorSlot] = &editor;
  for (int slot = 0; slot < kDesktopSlotCount; ++slot)
    g_desktopLayout[slot] = {slot, slot * 2, slot * 3 + 100, slot * 4 + 100, slot % 2 ? 0 : kShownFlag};
  ASSERT_EQ(SaveDesktopFile("", g_programFolder, "Defaults/desk"), 0);
  ExpectGolden("Defaults/desk.des", "desk.des");

  // Reading places the windows from their slots; the script editor also takes the size.
  const std::string bytes = Get("Defaults/desk.des");
  std::memset(g_desktopLayout, 0, sizeof g_desktopLayout);
  ASSERT_EQ(LoadDesktopFile("", g_programFolder, "Defaults/desk"), 0);
  EXPECT_EQ(servo.rect.left, 10);
  EXPECT_TRUE(servo.visible);
  EXPECT_EQ(editor.rect.right - editor.rect.left, 400);
  EXPECT_EQ(editor.restoredFlag, 0);
  // Written again from the restored windows and slots: the same bytes.
  ASSERT_EQ(SaveDesktopFile("", g_programFolder, "Defaults/desk"), 0);
  EXPECT_EQ(Get("Defaults/desk.des"), bytes);

  std::string lines = "ZU RORA\r\n";
  for (int i = 0; i < 30; ++i) lines += FormatC("winpos        %i 0 50 50 9\r\n", i);
  Put("many.des", lines + "last_entry    \r\n");
  ASSERT_EQ(LoadDesktopFile("", g_programFolder, "many"), 0);
  EXPECT_EQ(g_desktopLayout[24].left, 24);

  Put("few.des", "winpos        1 2 3 4 0\r\nwinpos        5 6 7 8 0\r\nwinpos        9 9 9 9 0\r\nlast_entry    \r\n");
  ASSERT_EQ(LoadDesktopFile("", g_programFolder, "few"), 0);
  EXPECT_EQ(g_desktopLayout[2].left, 9);
  for (int slot = 3; slot < kDesktopSlotCount; ++slot) {
    const DesktopSlot& s = g_desktopLayout[slot];
    EXPECT_TRUE(s.left == 0 && s.top == 0 && s.right == 100 && s.bottom == 100 && s.shown == kShownFlag) << slot;
  }
  EXPECT_EQ(LoadDesktopFile("", g_programFolder, "absent"), 1);
  EXPECT_EQ(g_desktopLayout[0].right, 100);
}

TEST_F(WindowLayoutTest, CaptureKeepsFlagsWhileTheMainWindowIsMinimised)
{
  FakeDesktop screen;
  g_layoutDesktop = &screen;
  FakeWindow monitor({5, 6, 7, 8}, false);
  g_layoutWindows[3] = &monitor;
  g_desktopLayout[3].shown = kShownFlag;
  screen.minimised = true;
  CaptureWindowPositions();
  EXPECT_EQ(g_desktopLayout[3].left, 5);
  EXPECT_EQ(g_desktopLayout[3].shown, kShownFlag);
  screen.minimised = false;
  CaptureWindowPositions();
  EXPECT_EQ(g_desktopLayout[3].shown, 0);
}

TEST_F(WindowLayoutTest, SavedDesktopShowsWindowsNotMadeYetAsHidden)
{
  FakeDesktop screen;
  g_layoutDesktop = &screen;
  FakeWindow servo({10, 20, 310, 220}, true);
  g_layoutWindows[0] = &servo;
  // The set's file said shown for the Color Editor (slot 8), which this run has not opened, and
  // for slot 2, which belongs to no window.
  for (int slot = 0; slot < kDesktopSlotCount; ++slot) g_desktopLayout[slot] = {0, 0, 100, 100, kShownFlag};
  screen.minimised = true;
  CaptureWindowPositions();
  EXPECT_EQ(g_desktopLayout[8].shown, kShownFlag) << "minimised: the flags keep their values";
  screen.minimised = false;
  ASSERT_EQ(SaveDesktopFile("", g_programFolder, "desk"), 0);
  const std::string text = Get("desk.des");
  EXPECT_NE(text.find("winpos        10 20 310 220 9\r\nwinpos        0 0 100 100 0\r\n"
                      "winpos        0 0 100 100 9\r\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(g_desktopLayout[8].shown, 0);
  EXPECT_EQ(g_desktopLayout[2].shown, kShownFlag);
  EXPECT_EQ(g_desktopLayout[22].shown, kShownFlag);
  EXPECT_EQ(g_desktopLayout[20].shown, 0) << "the electrochemistry viewer is not open either";
}

TEST_F(WindowLayoutTest, CompStaThatCannotBeCreatedIsReportedAndTheLayoutStaysUnsaved)
{
  g_layoutChanged = 1;
  EXPECT_EQ(SaveLayoutFile(root_ + "absent/"), 0);
  // The words of old, then the file and the system's reason.
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Can't open COMP.STA\nUnable to write " + root_ +
                                                 "absent/COMP.STA: No such file or directory"});
  EXPECT_EQ(g_layoutChanged, 1) << "shut-down must still try to save it";
  ASSERT_EQ(SaveLayoutFile(root_), 1);
  EXPECT_EQ(g_layoutChanged, 0);
  EXPECT_EQ(BoxTexts().size(), 1u);
}

}  // namespace
}  // namespace quorra::test
