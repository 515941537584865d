// The Buffer Assignment panel's lists, its group re-slicing over the 30 slots, and its increment
// options steering frames through the end-of-frame step.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <unistd.h>

#include <QObject>

#include "commands/acquired_data_saving.h"
#include "commands/deferred_actions.h"
#include "control/buffer_assign_panel.h"
#include "control/scan_parameter_handoff.h"
#include "control/services.h"
#include "control/sps_grid_setup.h"
#include "control_fixture.h"
#include "data/buffer_banks.h"
#include "data/data_folder.h"
#include "data/window_layout.h"
#include "platform/dialog_service.h"
#include "platform/file_dialog_service.h"
#include "platform/file_name_check.h"
#include "platform/message_dlg.h"
#include "platform/window_registry.h"

namespace quorra::testing {
namespace {

std::vector<std::string> Texts(const std::vector<DataSourceEntry>& list)
{
  std::vector<std::string> texts;
  for (const DataSourceEntry& e : list) texts.push_back(e.text + "=" + std::to_string(e.code));
  return texts;
}

// For each of the 30 slots, the first buffer of its group.
std::vector<int> GroupFirsts()
{
  std::vector<int> firsts;
  for (int b = 0; b < MaxBuffers; ++b) {
    int first = -1;
    FindGroupFirstBuffer(b, first);
    firsts.push_back(first);
  }
  return firsts;
}

// Every buffer its own group; the first `size` buffers, then every later run of `size`, grouped.
void LayOutGroups(int size)
{
  for (int b = 0; b < MaxBuffers; ++b) {
    BufferAt(b).Group_id = b;
    BufferAt(b).controller_enabled = 0;
  }
  for (int k = 0; k + size <= MaxBuffers; k += size)
    for (int m = k; m < k + size; ++m) BufferAt(m).Group_id = k;
}

class BufferAssignPanelTest : public ControlTest {
 protected:
  void SetUp() override
  {
    ControlTest::SetUp();
    StoreBufferCount(MaxBuffers);
    g_scanSettings.uniform_groups = 0;
    g_scanSettings.buffer_mode = 0;
    g_hardwareInfo.interfaceBoard = 0;
    g_hardwareInfo.auxiliaryBoard = 0;
    StoreScanning(0);
    ResetDeferredActions();
    for (int b = 0; b < MaxBuffers; ++b) BufferAt(b).line_freq = static_cast<float>(b + 1);
  }
  void TearDown() override
  {
    StoreScanning(0);
    g_frameComplete.store(0);
    ResetWindowRegistry();
    ResetDeferredActions();
    ControlTest::TearDown();
  }
  std::vector<std::string> Warnings() const
  {
    std::vector<std::string> texts;
    for (const MessageBoxRequest& box : boxes.Boxes()) texts.push_back(box.text);
    return texts;
  }
};

TEST_F(BufferAssignPanelTest, DataSourceListFollowsModeAndBoards)
{
  struct Case {
    char mode, subMode;
    int interfaceBoard, auxiliaryBoard;
    std::vector<std::string> list;
  };
  const Case cases[] = {
      {'S',
       '0',
       0,
       0,
       {"Topograph=1", "Current=2", "Topograph & SPS=9", "Topograph & FlexGrid=24", "Vec=8", "Iec=12", "Aux In 1=13",
        "Aux In BNC=14"}},
      {'A',
       '0',
       1,
       0,
       {"Topograph=1", "Deflection=2", "Vec=8", "Iec=12", "Friction=13", "Aux In BNC=14", "Topograph & SPS=9",
        "Topograph & FlexGrid=24", "Aux In 3=16", "Aux In 4=17", "Aux In 5=18", "Aux In 6=19"}},
      {'A',
       'M',
       0,
       1,
       {"Topograph=1", "Amplitude=2", "Vec=8", "Iec=12", "Phase=13", "Aux In BNC=14", "Topograph & SPS=9",
        "Topograph & FlexGrid=24", "Aux In 7=20", "Aux In 8=21", "Aux In 9=22", "Aux In 10=23"}},
      {'S',
       '0',
       1,
       1,
       {"Topograph=1", "Current=2", "Topograph & SPS=9", "Topograph & FlexGrid=24", "Vec=8", "Iec=12", "Aux In 1=13",
        "Aux In BNC=14", "Aux In 3=16", "Aux In 4=17", "Aux In 5=18", "Aux In 6=19", "Aux In 7=20", "Aux In 8=21",
        "Aux In 9=22", "Aux In 10=23"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.mode) + c.subMode);
    BufferAt(0).op_mode = c.mode;
    BufferAt(0).sub_mode = c.subMode;
    g_hardwareInfo.interfaceBoard = c.interfaceBoard;
    g_hardwareInfo.auxiliaryBoard = c.auxiliaryBoard;
    EXPECT_EQ(Texts(DataSourceList()), c.list);
  }
  // A buffer holding script data adds its own label last.
  g_hardwareInfo = {};
  BufferAt(0).op_mode = 'S';
  g_currentBuffer = 2;
  BufferAt(2).source_mode = 99;
  CopyText(BufferAt(2).ExSourceLabel, "Ratio");
  EXPECT_EQ(Texts(DataSourceList()).back(), "Ratio=99");
}

TEST_F(BufferAssignPanelTest, DataSourceNameUsesTheCurrentBuffersMode)
{
  struct Case {
    int32_t code;
    const char* stm;
    const char* afm;
    const char* acAfm;
  };
  const Case cases[] = {
      {1, "Topograph", "Topograph", "Topograph"},
      {2, "Current", "Deflection", "Amplitude"},
      {6, "Current", "Deflection", "Amplitude"},
      {15, "Current", "Deflection", "Amplitude"},
      {3, "dI/dV", "dI/dV", "dI/dV"},
      {4, "dI/ds", "dI/ds", "dI/ds"},
      {5, "", "", ""},
      {8, "Vec", "Vec", "Vec"},
      {10, "Topograph & SPS", "Topograph & SPS", "Topograph & SPS"},
      {13, "Aux In 1", "Friction", "Phase"},
      {16, "Aux In 3", "Aux In 3", "Aux In 3"},
      {23, "Aux In 10", "Aux In 10", "Aux In 10"},
      {24, "Topograph & FlexGrid", "Topograph & FlexGrid", "Topograph & FlexGrid"},
      {11, "", "", ""},
      {25, "", "", ""},
  };
  // Buffer 0 is in AFM: the name must follow the current buffer, not buffer 0.
  BufferAt(0).op_mode = 'A';
  g_currentBuffer = 3;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    BufferAt(3).op_mode = 'S';
    EXPECT_EQ(DataSourceName(c.code), c.stm);
    BufferAt(3).op_mode = 'A';
    BufferAt(3).sub_mode = '0';
    EXPECT_EQ(DataSourceName(c.code), c.afm);
    BufferAt(3).sub_mode = 'M';
    EXPECT_EQ(DataSourceName(c.code), c.acAfm);
  }
}

TEST_F(BufferAssignPanelTest, SamplingEntryShowsThePresentPlacement)
{
  struct Case {
    int32_t code, mode, divisor;
    int entry;
  };
  const Case cases[] = {
      {9, 0, 0, 0},  {9, 11, 1, 5}, {9, 11, 2, 4},   {9, 11, 16, 1}, {9, 11, 32, 0}, {9, 11, 3, 0},
      {10, 3, 0, 0}, {10, 5, 0, 1}, {10, 14, 0, 8},  {10, 11, 1, 7}, {10, 11, 4, 5}, {10, 11, 32, 2},
      {24, 3, 0, 0}, {24, 5, 0, 1}, {24, 11, 8, -1}, {1, 11, 8, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.code) + " " + std::to_string(c.mode) + " " + std::to_string(c.divisor));
    EXPECT_EQ(SpsSamplingIndex(c.code, c.mode, c.divisor), c.entry);
  }
  EXPECT_EQ(SpsSamplingList(9).size(), 7u);
  EXPECT_EQ(SpsSamplingList(10).size(), 9u);
  EXPECT_EQ(SpsSamplingList(24), (std::vector<std::string>{"3x3 flex grid", "5x5 flex grid"}));
  EXPECT_TRUE(SpsSamplingList(1).empty());
}

TEST_F(BufferAssignPanelTest, SamplingChoiceSetsModeAndDivisor)
{
  struct Case {
    int32_t code;
    int entry;
    int32_t mode, divisor;  // afterwards
    bool warned;
  };
  // Before each case: mode 11, divisor 8.
  const Case cases[] = {
      {9, 0, 11, 32, false}, {9, 3, 11, 4, false}, {9, 5, 11, 1, false},   {9, 6, 11, 8, true},
      {10, 0, 3, 8, false},  {10, 1, 5, 8, false}, {10, 2, 11, 32, false}, {10, 7, 11, 1, false},
      {10, 8, 11, 8, true},  {24, 1, 5, 8, false}, {24, 2, 11, 8, false},  {9, -1, 11, 8, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.code) + " entry " + std::to_string(c.entry));
    boxes.Clear();
    CurrentRecord().source_mode = c.code;
    g_spsDataArray.placementMode = 11;
    g_spsDataArray.gridSize = 8;
    OnSpsSamplingSelect(c.entry);
    EXPECT_EQ(g_spsDataArray.placementMode, c.mode);
    EXPECT_EQ(g_spsDataArray.gridSize, c.divisor);
    EXPECT_EQ(Warnings(), c.warned ? std::vector<std::string>{"Sorry this can only be selected through a script"}
                                   : std::vector<std::string>{});
  }
}

// A buffer name becomes a file name: control codes, bytes from 128 up (the micro sign among them)
// and the nine characters no file name may hold are taken out, and the name counts as invalid.
TEST(FileNameCheck, ForbiddenCharactersAreRemoved)
{
  struct {
    const char* name;
    const char* kept;
    int valid;
  } cases[] = {{"scan001", "scan001", 1},
               {"", "", 1},
               {"a:b", "ab", 0},
               {"5\xb5m", "5m", 0},
               {"x\ty", "xy", 0},
               {"a\\/:*?\"|<>b", "ab", 0},
               {"a\x0f"
                "b",
                "ab", 0},
               {"a\x10"
                "b c.-_~",
                "a\x10"
                "b c.-_~",
                1}};
  for (const auto& c : cases) {
    char name[256];
    std::snprintf(name, sizeof name, "%s", c.name);
    EXPECT_EQ(IsValidFileName(name), c.valid) << c.name;
    EXPECT_STREQ(name, c.kept) << c.name;
  }
}

TEST_F(BufferAssignPanelTest, FiveByFiveGridOnA256Buffer)
{
  g_bufferTable[0]->samples_x = g_bufferTable[0]->samples_y = 256;
  for (StoredPoint& point : g_storedPoints) point = {7, 9};
  ComputeSpsGridPositions(5);
  EXPECT_EQ(g_storedPoints[0].x, 25);
  EXPECT_EQ(g_storedPoints[0].y, 230);
  EXPECT_EQ(g_storedPoints[24].x, 230);
  EXPECT_EQ(g_storedPoints[24].y, 25);
  EXPECT_EQ(g_storedPoints[25].x, -1);
}

TEST_F(BufferAssignPanelTest, AddGrowsTheFirstGroupAndReslicesTheRest)
{
  struct Case {
    int size, count, current;
    std::vector<int> firsts;  // after "+"
    int samples = 256;
  };
  const Case cases[] = {
      {1, 30, 0, {0,  0,  2,  2,  4,  4,  6,  6,  8,  8,  10, 10, 12, 12, 14,
                  14, 16, 16, 18, 18, 20, 20, 22, 22, 24, 24, 26, 26, 28, 28}},
      {2, 30, 5, {0,  0,  0,  3,  3,  3,  6,  6,  6,  9,  9,  9,  12, 12, 12,
                  15, 15, 15, 18, 18, 18, 21, 21, 21, 24, 24, 24, 27, 27, 27}},
      {7, 30, 0, {0, 0,  0,  0,  0,  0,  0,  0,  8,  8,  8,  8,  8,  8,  8,
                  8, 16, 16, 16, 16, 16, 16, 16, 16, 24, 25, 26, 27, 28, 29}},
      // 512 x 512 buffers: the memory holds eight, all in the first group, so no buffer joins and
      // only the later slots are re-sliced.
      {8,
       30,
       0,
       {0, 0, 0, 0, 0, 0, 0, 0, 8, 8, 8, 8, 8, 8, 8, 8, 16, 16, 16, 16, 16, 16, 16, 16, 24, 25, 26, 27, 28, 29},
       512},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    LayOutGroups(c.size);
    for (int b = 0; b < MaxBuffers; ++b) {
      BufferAt(b).line_freq = static_cast<float>(b + 1);
      BufferAt(b).samples_x = BufferAt(b).samples_y = c.samples;
    }
    BufferAt(0).controller_enabled = 1;
    StoreBufferCount(c.count);
    g_currentBuffer = c.current;
    OnAddToGroup();
    EXPECT_EQ(g_currentBuffer, 0);
    EXPECT_EQ(GroupFirsts(), c.firsts);
    EXPECT_EQ(g_bufferCount, c.samples == 512 ? 8 : 30);
    // The buffer that joined the first group and the members of the later groups take the scan
    // parameters of their group's first buffer; the old members of the first group keep theirs.
    for (int b = 0; b < MaxBuffers; ++b) {
      if (c.firsts[b] == b || b < c.size) continue;
      if (b == c.size && c.samples == 512) continue;  // beyond the count: it did not join
      EXPECT_EQ(BufferAt(b).line_freq, BufferAt(c.firsts[b]).line_freq) << b;
    }
  }
  // The buffer that joined the first group also joined it on the controller.
  LayOutGroups(1);
  BufferAt(0).controller_enabled = 1;
  OnAddToGroup();
  EXPECT_EQ(BufferAt(1).controller_enabled, 1);
}

// After "+" or "-" the group runs at the current buffer's rate in whole clock units per point, as
// the Scan page sets it; without the page the rate is left alone.
TEST_F(BufferAssignPanelTest, RegroupingSetsTheLineRateAgainWhileTheScanPageExists)
{
  g_hardwareInfo.frequency = 25.0f;
  for (int b = 0; b < MaxBuffers; ++b) {
    BufferAt(b).samples_x = BufferAt(b).samples_y = 256;
    BufferAt(b).line_freq = 10.0f;
  }
  QObject scanPage;
  for (bool pageExists : {false, true}) {
    SCOPED_TRACE(pageExists);
    LayOutGroups(1);
    RegisterWindow(WindowId::ScanPage, pageExists ? &scanPage : nullptr);
    OnAddToGroup();
    // 256 points there and back at 25 MHz: 10 lines/s is 7.8 units per point, run as 8.
    for (int b : {0, 1}) EXPECT_FLOAT_EQ(BufferAt(b).line_freq, pageExists ? 9.765625f : 10.0f) << b;
    BufferAt(0).line_freq = BufferAt(1).line_freq = 10.0f;
    OnRemoveFromGroup();
    EXPECT_FLOAT_EQ(BufferAt(0).line_freq, pageExists ? 9.765625f : 10.0f);
  }
}

TEST_F(BufferAssignPanelTest, RemoveKeepsAllButTheRightmostMemberOfEachGroup)
{
  LayOutGroups(3);
  OnRemoveFromGroup();
  const std::vector<int> firsts = {0,  0,  2,  2,  4,  4,  6,  6,  8,  8,  10, 10, 12, 12, 14,
                                   14, 16, 16, 18, 18, 20, 20, 22, 22, 24, 24, 26, 26, 28, 28};
  EXPECT_EQ(GroupFirsts(), firsts);
  // line_freq b + 1 marks old buffer b: members 1 and 2 of old group j in new group j; from group
  // 10 on the old members lie beyond buffer 29, so the second member copies the first.
  const float marks[30] = {1,  2,  4,  5,  7,  8,  10, 11, 13, 14, 16, 17, 19, 20, 22,
                           23, 25, 26, 28, 29, 21, 21, 23, 23, 25, 25, 27, 27, 29, 29};
  for (int b = 0; b < MaxBuffers; ++b) EXPECT_EQ(BufferAt(b).line_freq, marks[b]) << b;

  // A group of one: nothing changes.
  LayOutGroups(1);
  g_currentBuffer = 4;
  OnRemoveFromGroup();
  EXPECT_EQ(g_currentBuffer, 4);
  EXPECT_EQ(GroupFirsts()[1], 1);
  EXPECT_EQ(BufferAt(1).line_freq, 2.0f);
}

TEST_F(BufferAssignPanelTest, RemoveGroupEmptiesEveryOtherName)
{
  LayOutGroups(3);
  for (int b = 0; b < MaxBuffers; ++b) {
    CopyText(BufferAt(b).buffername, "scan001");
    BufferAt(b).controller_enabled = b < 6 ? 1 : 0;
  }
  g_currentBuffer = 4;
  OnRemoveGroup();
  for (int b = 0; b < MaxBuffers; ++b) {
    EXPECT_EQ(GroupFirsts()[b], b);
    EXPECT_EQ(std::string(BufferAt(b).buffername), b == 4 ? "scan001" : "") << b;
    EXPECT_EQ(BufferAt(b).controller_enabled, b == 4 ? 1 : 0) << b;
  }
}

// Remove Group dissolves the groups, a bias series or groups of uneven size, into single buffers of
// buffer 0's width: the series and uneven-group settings end, and buffers 1 to 29 become square at
// buffer 0's columns.
TEST_F(BufferAssignPanelTest, RemoveGroupEndsTheSeriesAndSquaresEveryBufferAtBufferZerosWidth)
{
  for (int series : {1, 0}) {
    SCOPED_TRACE(series ? "bias series" : "uneven groups");
    LayOutGroups(3);
    g_scanSettings.buffer_mode = series;
    g_scanSettings.uniform_groups = 0;
    g_scanSettings.buffer_arg_1 = 5;
    BufferAt(0).samples_x = 128;
    BufferAt(0).samples_y = 64;
    for (int b = 1; b < MaxBuffers; ++b) {
      BufferAt(b).samples_x = 256;
      BufferAt(b).samples_y = 32;
    }
    ControlServicesStandInObject().ClearCalls();
    OnRemoveGroup();
    // The panel's own controls (the group button among them) show the groups gone.
    EXPECT_EQ(ControlServicesStandInObject().CallCount("UpdateBufferAssignControls"), 1);
    EXPECT_EQ(g_scanSettings.buffer_mode, 0);
    EXPECT_EQ(g_scanSettings.uniform_groups, 1);
    EXPECT_EQ(g_scanSettings.buffer_arg_1, 0.0f);
    EXPECT_EQ(BufferAt(0).samples_x, 128);
    EXPECT_EQ(BufferAt(0).samples_y, 64);
    for (int b = 1; b < MaxBuffers; ++b) {
      EXPECT_EQ(BufferAt(b).samples_x, 128) << b;
      EXPECT_EQ(BufferAt(b).samples_y, 128) << b;
      EXPECT_EQ(GroupFirsts()[b], b);
    }
  }
}

TEST_F(BufferAssignPanelTest, GroupsAreNotChangedDuringAScan)
{
  const std::pair<const char*, void (*)()> handlers[] = {
      {"+", OnAddToGroup}, {"-", OnRemoveFromGroup}, {"X", OnRemoveGroup}};
  for (const auto& [name, handler] : handlers) {
    SCOPED_TRACE(name);
    boxes.Clear();
    LayOutGroups(2);
    g_currentBuffer = 2;
    StoreScanning(1);
    const int count = g_bufferCount;
    handler();
    EXPECT_EQ(GroupFirsts()[3], 2);
    EXPECT_EQ(GroupFirsts()[4], 4);
    EXPECT_EQ(g_bufferCount, count);
    EXPECT_EQ(g_currentBuffer, 2);
    EXPECT_EQ(Warnings(), std::vector<std::string>{"Buffer groups can not be changed during scan!"});
    StoreScanning(0);
  }
}

TEST_F(BufferAssignPanelTest, ControlsShowTheGroupAndOptions)
{
  struct Case {
    int size;
    bool scanning, viewOnly;
    const char *copyLabel, *incrementLabel;
    bool removeEnabled, addEnabled, incrementEnabled;
  };
  const Case cases[] = {
      {1, false, false, "Always Copy Buffer", "Buffer++", false, true, true},
      {3, false, false, "Always Copy Group", "Group++", true, true, true},
      {3, true, false, "Always Copy Group", "Group++", false, false, true},
      {2, false, true, "Always Copy Group", "Group++", true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    LayOutGroups(c.size);
    StoreScanning(c.scanning ? 1 : 0);
    g_viewOnly = c.viewOnly ? 1 : 0;
    const BufferAssignView v = ComputeBufferAssignView();
    EXPECT_STREQ(v.alwaysCopyLabel, c.copyLabel);
    EXPECT_STREQ(v.incrementLabel, c.incrementLabel);
    EXPECT_EQ(v.removeEnabled, c.removeEnabled);
    EXPECT_EQ(v.removeGroupEnabled, c.removeEnabled);
    EXPECT_EQ(v.addEnabled, c.addEnabled);
    EXPECT_EQ(v.incrementEnabled, c.incrementEnabled);
  }
  g_viewOnly = 0;
  StoreScanning(0);
  // Group labels stop at a group of another size.
  LayOutGroups(1);
  StoreBufferCount(5);
  BufferAt(1).Group_id = 0;
  EXPECT_EQ(GroupListLabels(), std::vector<std::string>{"# 1"});
  LayOutGroups(2);
  StoreBufferCount(6);
  g_currentBuffer = 5;
  EXPECT_EQ(GroupListLabels(), (std::vector<std::string>{"# 1", "# 2", "# 3"}));
  EXPECT_EQ(CurrentGroupEntry(), 2);
  EXPECT_EQ(CurrentBufferTab(), 1);
}

TEST_F(BufferAssignPanelTest, NameIsCleanedAndGoesToTheWholeGroup)
{
  EXPECT_EQ(OnNameUpdate("scan:01"), "scan01");
  EXPECT_EQ(Warnings(), std::vector<std::string>{"Character not allowed for Windows file name!"});
  boxes.Clear();
  EXPECT_EQ(OnNameUpdate("scan01"), "scan01");
  EXPECT_TRUE(Warnings().empty());

  LayOutGroups(3);
  g_currentBuffer = 4;
  OnNameKillFocus("probe");
  for (int b = 0; b < 9; ++b) EXPECT_EQ(std::string(BufferAt(b).buffername), (b >= 3 && b < 6) ? "probe" : "") << b;
  EXPECT_EQ(g_deferredAction.action, 4);
  EXPECT_EQ(g_acquisitionTimers.editSeen, 1);
  // In series mode only the current buffer takes it.
  g_scanSettings.buffer_mode = 1;
  OnNameKillFocus("other");
  EXPECT_EQ(std::string(BufferAt(4).buffername), "other");
  EXPECT_EQ(std::string(BufferAt(3).buffername), "probe");
  g_scanSettings.buffer_mode = 0;
}

TEST_F(BufferAssignPanelTest, ScriptSourceIsRefusedButKept)
{
  OnDataSourceSelect(99);
  EXPECT_EQ(CurrentRecord().source_mode, 99);
  EXPECT_EQ(Warnings(), std::vector<std::string>{"This option is not available for scanning."});
  // FlexGrid places a 3 x 3 grid when no pattern is placed.
  g_spsDataArray.placementMode = 11;
  g_scanSettings.show_points = 0;
  OnDataSourceSelect(24);
  EXPECT_EQ(g_spsDataArray.placementMode, 3);
  EXPECT_EQ(g_scanSettings.show_points, 1);
  EXPECT_GE(g_storedPoints[8].x, 0);
  EXPECT_EQ(g_storedPoints[9].x, -1);
  // "Topograph & SPS" after a pattern clears the points and samples a grid.
  OnDataSourceSelect(9);
  EXPECT_EQ(g_spsDataArray.placementMode, 11);
  EXPECT_EQ(g_storedPoints[0].x, -1);
}

TEST_F(BufferAssignPanelTest, TopographAndSpsSamplesTheGridTheListShows)
{
  struct Case {
    int32_t divisorBefore, divisorAfter;
  };
  // The list shows "every 32nd point" for any divisor it has no entry for.
  const Case cases[] = {{0, 32}, {3, 32}, {32, 32}, {16, 16}, {4, 4}, {1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.divisorBefore);
    g_spsDataArray.placementMode = 0;
    g_spsDataArray.gridSize = c.divisorBefore;
    OnDataSourceSelect(9);
    EXPECT_EQ(g_spsDataArray.placementMode, 11);
    EXPECT_EQ(g_spsDataArray.gridSize, c.divisorAfter);
  }
  // From the panel's first state, the source alone is enough for the grid set-up at START:
  // 256 columns every 32nd point is an 8 x 8 grid of 200-point curves.
  ResetGridSpectroscopyState();
  CurrentRecord().samples_x = 256;
  OnDataSourceSelect(9);
  ASSERT_EQ(SetupSpsGrid(0, g_currentBuffer, 1), 0);
  EXPECT_EQ(g_spsDataArray.recordCount, 8 * 8 * 200);
  FreeSpsGrid();
}

// A stand-in Scan page: the increment options act only while it exists.
class IncrementTest : public BufferAssignPanelTest {
 protected:
  void SetUp() override
  {
    BufferAssignPanelTest::SetUp();
    RegisterWindow(WindowId::ScanPage, &scanPage);
    g_scanSettings.comp_entry = 0;
  }
  void ShowTiles(int tiles, int first)
  {
    for (int w = 0; w < 20; ++w) g_windowCompositions.windows[w][0] = w < tiles ? 1.0f : 0.0f;
    g_firstShownBuffer = first;
  }
  // Runs frames through the end-of-frame step; the current buffer after each.
  std::vector<int> RunFrames(int frames)
  {
    std::vector<int> currents;
    for (int f = 0; f < frames; ++f) {
      g_frameComplete.store(1);
      AdvanceScanFrame();
      currents.push_back(g_currentBuffer);
    }
    return currents;
  }
  QObject scanPage;
};

TEST_F(IncrementTest, IncrementRevolveAndCopySteerFrames)
{
  struct Case {
    const char* name;
    int size, count, tiles, firstShown, start;
    bool revolve, copy;
    std::vector<int> currents;
  };
  const Case cases[] = {
      {"Buffer++ over single buffers, wrapping at the count", 1, 4, 8, 0, 1, false, false, {2, 3, 0, 1}},
      {"Group++ over groups of two", 2, 8, 8, 0, 0, false, false, {2, 4, 6, 0}},
      {"Group++ keeps the tab within the group", 2, 8, 8, 0, 1, false, false, {3, 5, 7, 1}},
      {"Revolve cycles the groups on screen", 2, 12, 4, 4, 4, true, false, {6, 4, 6}},
      {"Always Copy carries the settings along", 3, 9, 9, 0, 0, false, true, {3, 6, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LayOutGroups(c.size);
    for (int b = 0; b < MaxBuffers; ++b) BufferAt(b).line_freq = static_cast<float>(b + 1);
    StoreBufferCount(c.count);
    ShowTiles(c.tiles, c.firstShown);
    g_currentBuffer = c.start;
    g_scanSettings.ScanPreset = -1;
    g_scanSettings.revolve_buf = c.revolve ? 1 : 0;
    g_scanSettings.always_copy = c.copy ? 1 : 0;
    g_scanSettings.increment_active = 0;
    StoreScanning(1);
    OnIncrement(true);
    EXPECT_EQ(g_scanSettings.increment_active, 1);
    EXPECT_EQ(g_scanSettings.file_auto_nbr, 1);
    EXPECT_EQ(RunFrames(static_cast<int>(c.currents.size())), c.currents);
    // The group of the current buffer is the one live on the controller, and only it.
    int first = 0;
    FindGroupFirstBuffer(g_currentBuffer, first);
    for (int b = 0; b < c.count; ++b)
      EXPECT_EQ(BufferAt(b).controller_enabled, (b >= first && b < first + c.size) ? 1 : 0) << b;
    if (c.copy) {
      // The first group's line rate went round to every group it visited.
      for (int b = 0; b < 9; ++b) EXPECT_EQ(BufferAt(b).line_freq, static_cast<float>(b % 3 + 1)) << b;
    } else {
      EXPECT_EQ(BufferAt(c.size).line_freq, static_cast<float>(c.size + 1));
    }
  }
}

TEST_F(IncrementTest, IncrementOffOrWithoutScanPageStaysPut)
{
  LayOutGroups(2);
  StoreBufferCount(8);
  ShowTiles(8, 0);
  g_scanSettings.ScanPreset = -1;
  StoreScanning(1);
  OnIncrement(true);
  OnIncrement(false);
  EXPECT_EQ(g_scanSettings.increment_active, 0);
  EXPECT_EQ(RunFrames(2), (std::vector<int>{0, 0}));
  // Without the Scan page the option is stored but not applied.
  RegisterWindow(WindowId::ScanPage, nullptr);
  OnIncrement(true);
  EXPECT_EQ(g_scanSettings.incr_scan_buf, 1);
  EXPECT_EQ(g_scanSettings.increment_active, 0);
}

TEST_F(IncrementTest, StoreAsksForTheFolderAndSchedulesTheSave)
{
  struct Case {
    const char* name;
    const char* bufferName;
    int answer;                  // to the folder question; 0 none asked
    bool folderChosen;           // the browser's outcome after "No"
    bool storeAfter, scheduled;  // Store, and a save scheduled for the running scan
    std::vector<std::string> boxes;
  };
  const std::string question = "Save after EVERY SCAN to folder:\nD:\\data\\  ?";
  const Case cases[] = {
      {"no name", "", 0, false, false, false, {"Please enter a name for the file"}},
      {"yes", "scan001", kIdYes, false, true, true, {question}},
      {"no, folder chosen", "scan001", kIdNo, true, true, true, {question}},
      {"no, browser cancelled", "scan001", kIdNo, false, false, false, {question}},
      {"cancel", "scan001", kIdCancel, false, false, false, {question}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boxes.Clear();
    CopyText(g_dataFolder.drive, "D:");
    CopyText(g_dataFolder.directory, "\\data\\");
    g_autoSave = AutoSave{};
    g_scanSettings.file_auto_nbr = 0;
    CopyText(CurrentRecord().buffername, c.bufferName);
    if (c.answer) boxes.QueueAnswer(c.answer);
    StoreScanning(1);
    TestFileDialogService dialogs;
    ScopedFileDialogService scopedDialogs(dialogs);
    if (c.folderChosen) dialogs.QueueAccept({"E:\\runs\\today"});
    OnStore(true);
    EXPECT_EQ(Warnings(), c.boxes);
    ASSERT_EQ(dialogs.requests.size(), c.answer == kIdNo ? 1u : 0u);
    if (!dialogs.requests.empty()) {
      EXPECT_TRUE(dialogs.requests[0].folderOnly);
      EXPECT_EQ(dialogs.requests[0].title, "Folder for Auto Save");
      EXPECT_EQ(dialogs.requests[0].initialFolder, "D:\\data\\");
    }
    EXPECT_EQ(g_scanSettings.file_auto_sav, c.storeAfter ? 1 : 0);
    EXPECT_EQ(g_autoSave.scheduled, c.scheduled ? 1 : 0);
    EXPECT_EQ(g_scanSettings.file_auto_nbr, c.storeAfter ? 1 : 0);
    if (c.folderChosen) {
      EXPECT_STREQ(g_dataFolder.drive, "E:");
      EXPECT_STREQ(g_dataFolder.directory, "\\runs\\today\\");
    } else {
      EXPECT_STREQ(g_dataFolder.drive, "D:");
    }
  }
  // A folder written with '/' keeps that separator.
  {
    TestFileDialogService dialogs;
    ScopedFileDialogService scopedDialogs(dialogs);
    dialogs.QueueAccept({"/home/op/runs/"});
    boxes.QueueAnswer(kIdNo);
    OnStore(true);
    EXPECT_STREQ(g_dataFolder.drive, "");
    EXPECT_STREQ(g_dataFolder.directory, "/home/op/runs/");
  }
  // Store off clears a scheduled save.
  g_autoSave.scheduled = 1;
  OnStore(false);
  EXPECT_EQ(g_autoSave.scheduled, 0);
}

TEST_F(IncrementTest, StoreAndNameIncrementSaveEveryFrameUnderTheNextNumber)
{
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("quorra_assign_store_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const DataFolder savedFolder = g_dataFolder;
  CopyText(g_dataFolder.drive, "");
  CopyText(g_dataFolder.directory, (dir.string() + "/").c_str());
  g_scanSettings.Combine_files = 1;
  g_scanSettings.SaveAsASCII = 0;
  g_scanSettings.save_split_once = 0;
  g_scanSettings.ScanPreset = -1;
  g_scanSettings.file_auto_nbr = 0;
  LayOutGroups(2);
  StoreBufferCount(4);
  ShowTiles(4, 0);
  for (int b = 0; b < 2; ++b) CopyText(BufferAt(b).buffername, "scan001");
  StoreScanning(1);
  boxes.QueueAnswer(kIdYes);
  OnStore(true);
  ASSERT_EQ(g_autoSave.scheduled, 1);
  RunFrames(3);
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(dir)) files.push_back(entry.path().filename().string());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"scan001.STP", "scan002.STP", "scan003.STP"}));
  EXPECT_STREQ(BufferAt(1).buffername, "scan004");
  EXPECT_EQ(g_currentBuffer, 0);
  g_dataFolder = savedFolder;
  fs::remove_all(dir);
}

TEST_F(BufferAssignPanelTest, AlwaysCopyTakesOverTheLiveGroup)
{
  LayOutGroups(2);
  StoreBufferCount(8);
  for (int b = 0; b < MaxBuffers; ++b) BufferAt(b).controller_enabled = 0;
  BufferAt(2).controller_enabled = BufferAt(3).controller_enabled = 1;
  g_currentBuffer = 5;
  OnAlwaysCopy(true);
  EXPECT_EQ(g_scanSettings.always_copy, 1);
  EXPECT_EQ(BufferAt(4).line_freq, 3.0f);
  EXPECT_EQ(BufferAt(5).line_freq, 4.0f);
  for (int b = 0; b < 8; ++b) EXPECT_EQ(BufferAt(b).controller_enabled, (b == 4 || b == 5) ? 1 : 0) << b;
  g_currentBuffer = 4;
  EXPECT_FALSE(LiveBufferDiffersFromCurrent());
  g_currentBuffer = 1;
  EXPECT_TRUE(LiveBufferDiffersFromCurrent());
  // Switched off: nothing copied.
  OnAlwaysCopy(false);
  EXPECT_EQ(g_scanSettings.always_copy, 0);
  EXPECT_EQ(BufferAt(0).line_freq, 1.0f);
}

// Ticking the box takes the live group over with its images too (same geometry); a current group
// holding images of its own is overwritten only after the question.
TEST_F(BufferAssignPanelTest, AlwaysCopyTakesTheLiveGroupsImagesAfterTheQuestion)
{
  LayOutGroups(2);
  for (int b = 0; b < MaxBuffers; ++b) {
    BufferAt(b).samples_x = BufferAt(b).samples_y = 16;
    BufferAt(b).controller_enabled = 0;
  }
  StoreBufferCount(8);
  AllocateBufferMemory();
  StoreBufferCount(8);
  BufferAt(2).controller_enabled = BufferAt(3).controller_enabled = 1;
  BufferAt(2).samples[0] = 777;
  BufferAt(3).samples[0] = 778;
  BufferAt(4).samples[0] = BufferAt(5).samples[0] = 5;
  StoreValidCount(BufferAt(4), 16);
  TestDialogService dialogs;
  ScopedDialogService scopedDialogs(dialogs);
  g_messageDlgs[kOverwriteMessageDlg].m_dontShowAgain = 0;
  g_currentBuffer = 5;

  DialogReply cancel;
  cancel.result = 2;
  dialogs.QueueReply(cancel);
  OnAlwaysCopy(true);
  ASSERT_EQ(dialogs.dialogs.size(), 1u);
  EXPECT_EQ(dialogs.dialogs[0].text, "This action will overwrite your old data!");
  EXPECT_EQ(BufferAt(4).samples[0], 5);
  EXPECT_EQ(BufferAt(4).line_freq, 5.0f);
  EXPECT_EQ(BufferAt(2).controller_enabled, 1) << "declined: the live group stays live";

  OnAlwaysCopy(false);
  dialogs.QueueReply(DialogReply{});
  OnAlwaysCopy(true);
  EXPECT_EQ(dialogs.dialogs.size(), 2u);
  EXPECT_EQ(BufferAt(4).samples[0], 777);
  EXPECT_EQ(BufferAt(5).samples[0], 778);
  EXPECT_EQ(BufferAt(5).line_freq, 4.0f);
  EXPECT_EQ(BufferAt(4).controller_enabled, 1);
  EXPECT_EQ(BufferAt(2).controller_enabled, 0);

  // An empty current group is filled without a question.
  for (int b = 0; b < 8; ++b) BufferAt(b).controller_enabled = b == 0 || b == 1;
  BufferAt(0).samples[0] = 333;
  g_currentBuffer = 6;
  OnAlwaysCopy(false);
  OnAlwaysCopy(true);
  EXPECT_EQ(dialogs.dialogs.size(), 2u);
  EXPECT_EQ(BufferAt(6).samples[0], 333);
}

}  // namespace
}  // namespace quorra::testing
