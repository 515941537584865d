#include <cstring>

#include <gtest/gtest.h>

#include "../control/command_log_controller.h"
#include "app/services.h"
#include "data/buffer_data.h"
#include "data/services.h"
#include "data/settings_names.h"
#include "data/setup_sheet.h"
#include "data/view_only_state.h"
#include "display/frame_tools.h"
#include "display/mouse_tool_state.h"
#include "display/services.h"
#include "scripting_test_support.h"

using namespace quorra;
using namespace quorra::automation;

namespace {

// The element of the calibration block that carries a key of the calibration files.
int CalibrationElement(const char* key)
{
  // CalibrationKey can return null for an element without a key, so it is tested before strcmp.
  // With no match the failure is recorded but the test runs on, and 0 keeps the caller's array
  // index valid.
  for (int n = 0; n < 36; ++n)
    if (CalibrationKey(n) && std::strcmp(CalibrationKey(n), key) == 0) return n;
  ADD_FAILURE() << key;
  return 0;
}

// Takes the place of the real data services and notes the arguments of each tabulator call in
// order. Its fixed answer, 1114, is what ShowCalibrationWindow is expected to pass back to the
// script.
class TabulatorRecorder : public DataServicesStandIn {
 public:
  int RunCalFactorTabulator(const char* text, int axis, int series, int skipCode) override
  {
    runs.push_back({text, axis, series, skipCode});
    return 1114;
  }
  struct Run {
    // A std::string holds its own copy, so the text can still be compared after the caller's
    // buffer is gone.
    std::string text;
    int axis, series, skip;
  };
  std::vector<Run> runs;
};

// The base SetUp runs first and the base TearDown last, so the fixture's own changes lie inside
// the lifetime of the buffers.
class CalibrationAndWindowMembers : public test::AutomationBuffers {
 protected:
  void SetUp() override
  {
    AutomationBuffers::SetUp();
    g_viewOnly = 0;
    g_settingsChanged = 0;
    RegisterDataServices(&tabulator);
  }
  void TearDown() override
  {
    // The registration holds a pointer to a member of this fixture, so it is withdrawn before the
    // fixture is destroyed.
    RegisterDataServices(nullptr);
    g_viewOnly = 0;
    AutomationBuffers::TearDown();
  }
  // Declaration order matters: logger refers to log and useLogger to logger, so each must be
  // constructed after, and destroyed before, what it refers to.
  std::vector<std::string> log;
  quorra::testing::CommandLogController logger{log};
  test::ScopedController useLogger{logger};
  TabulatorRecorder tabulator;
};

}  // namespace

TEST_F(CalibrationAndWindowMembers, ZSensitivityRunsTheUpdateSequenceAndTipCalibrationKeepsViewOnlyToOneBuffer)
{
  Put("CalfactorZ", Value::MakeSingle(1.5f));
  for (int i = 0; i < MaxBuffers; ++i)
    EXPECT_EQ(BufferAt(i).calibration.values[CalibrationElement("z_v_to_angs")], 1.5f) << i;
  // The controller hears of the new calibration: buffer parameters and the data sources.
  EXPECT_NE(std::find(log.begin(), log.end(), "SendBufferParameters(0)"), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "DefineDataSources()"), log.end());

  Put("TipCalibration", Value::MakeSingle(4.0f));
  for (int i = 0; i < MaxBuffers; ++i)
    EXPECT_EQ(BufferAt(i).calibration.values[CalibrationElement("convers_coeff")], 4.0f) << i;
  // SetUp cleared the flags, so this bit comes from the puts above.
  EXPECT_NE(g_settingsChanged & kCalibrationChanged, 0);
  // With view-only on, buffer 2 takes 7 while buffer 1 still has the 4 from the earlier put.
  g_viewOnly = 1;
  g_currentBuffer = 2;
  Put("TipCalibration", Value::MakeSingle(7.0f));
  EXPECT_EQ(BufferAt(2).calibration.values[CalibrationElement("convers_coeff")], 7.0f);
  EXPECT_EQ(BufferAt(1).calibration.values[CalibrationElement("convers_coeff")], 4.0f);
}

TEST_F(CalibrationAndWindowMembers, CalibrationFactorsGoIntoTheWorkingRecordInGroupsOfThree)
{
  std::vector<Value> args;
  for (int i = 1; i <= 12; ++i) args.push_back(Value::MakeSingle(float(i)));
  Call("EnterCalibrationFactors", args);
  // Keys in argument order: argument i + 1 lands under keys[i], so the seventh argument, 7.0,
  // belongs to y_v_to_angs_0.
  const char* keys[12] = {"x_v_to_angs_0", "CalFactor_C1",  "CalFactor_C2",  "x_v_to_angs_1",
                          "CalFactor_D1",  "CalFactor_D2",  "y_v_to_angs_0", "CalFactor_E1",
                          "CalFactor_E2",  "y_v_to_angs_1", "CalFactor_G1",  "CalFactor_G2"};
  for (int i = 0; i < 12; ++i)
    EXPECT_EQ(g_setupRecord.calibration.values[CalibrationElement(keys[i])], float(i + 1)) << keys[i];

  // The working record becomes record 0 as a whole, but record 0 keeps its own sample memory.
  CopyText(g_setupRecord.buffername, "working");
  // Null pointers and a size of 512 would show up in record 0 if the copy took them over; the
  // checks below expect the old pointer and 64 columns instead.
  g_setupRecord.samples = nullptr;
  g_setupRecord.samples_handle = nullptr;
  g_setupRecord.samples_x = g_setupRecord.samples_y = 512;
  const uint16_t* samples = BufferAt(0).samples;
  std::vector<Value> none;
  EXPECT_EQ(Call("UseCalibration", none).result, Value::MakeBool(true));
  EXPECT_STREQ(BufferAt(0).buffername, "working");
  EXPECT_EQ(BufferAt(0).samples, samples);
  EXPECT_EQ(BufferAt(0).samples_x, 64);
  EXPECT_EQ(BufferAt(0).calibration.values[CalibrationElement("CalFactor_G2")], 12.0f);

  // Every mode reaches the tabulator with the script's text, series and Skip code (it keeps them
  // whatever the mode and opens only for its own); its answer is the result.
  std::vector<Value> measure{Value::MakeString("Measure"), Value::MakeShort('X'), Value::MakeShort(2),
                             Value::MakeShort(1114)};
  EXPECT_EQ(Call("ShowCalibrationWindow", measure).result, Value::MakeShort(1114));
  std::vector<Value> other{Value::MakeString("?"), Value::MakeShort(7), Value::MakeShort(1), Value::MakeShort(0)};
  Call("ShowCalibrationWindow", other);
  // An ASSERT, because the lines below index runs[0] and runs[1].
  ASSERT_EQ(tabulator.runs.size(), 2u);
  EXPECT_EQ(tabulator.runs[0].text, "Measure");
  EXPECT_EQ(tabulator.runs[0].axis, 'X');
  EXPECT_EQ(tabulator.runs[0].series, 2);
  EXPECT_EQ(tabulator.runs[1].text, "?");
  EXPECT_EQ(tabulator.runs[1].axis, 7);
  EXPECT_EQ(tabulator.runs[1].series, 1);
  EXPECT_EQ(tabulator.runs[1].skip, 0);
}

// A calibration put changes what every record says of its image, as UseCalibration changes record 0:
// the images count as unsaved until they are saved again.
TEST_F(CalibrationAndWindowMembers, CalibrationChangesOfTheRecordsLeaveTheirImagesUnsaved)
{
  struct Case {
    const char* member;
    bool put;
    bool everyRecord;  // all records take the value, not record 0 alone
    bool viewOnly = false;
  };
  const Case cases[] = {
      {"calfactorX", true, true},
      {"CalfactorZ", true, true},
      {"UseCalibration", false, false},
      {"TipCalibration", true, true},
      {"TipCalibration", true, false, true},  // view-only: the current buffer's record alone
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.member);
    g_viewOnly = c.viewOnly ? 1 : 0;
    g_currentBuffer = 0;
    // Buffers 0 and 1 get a full image, which is then noted as saved, so an unsaved mark
    // afterwards comes from the member under test.
    for (int b = 0; b < 2; ++b) StoreValidCount(BufferAt(b), BufferAt(b).samples_x * BufferAt(b).samples_y);
    NoteBuffersInFile(0, 1);
    ASSERT_EQ(IsBufferUnsaved(0), 0);
    // UseCalibration copies this record over record 0; even with equal contents the image must
    // then count as unsaved.
    g_setupRecord = BufferAt(0);
    std::vector<Value> none;
    if (c.put)
      Put(c.member, Value::MakeSingle(2.5f));
    else
      Call(c.member, none);
    EXPECT_EQ(IsBufferUnsaved(0), 1);
    EXPECT_EQ(IsBufferUnsaved(1), c.everyRecord ? 1 : 0);
  }
}

TEST_F(CalibrationAndWindowMembers, ToolsAreFoundByTheirExactNamesAndActions)
{
  // A known tool with a known action gives 0, a known tool with an unknown action -1, and an
  // unknown tool -2. Case counts in both texts: "hide" fails as an action and "menuscripts" as a
  // name.
  const struct {
    const char *name, *action;
    int16_t result;
  } cases[] = {
      {"MenuScripts", "Hide", 0}, {"OpModeAFM", "Disable", 0}, {"MenuScripts", "hide", -1},
      {"MenuHelp", "Hide", -2},   {"menuscripts", "Show", -2},
  };
  for (const auto& c : cases) {
    std::vector<Value> args{Value::MakeString(c.name), Value::MakeString(c.action)};
    EXPECT_EQ(Call("AccessTool", args).result, Value::MakeShort(c.result)) << c.name << " " << c.action;
  }

  std::vector<Value> nine{Value::MakeShort(9)};
  EXPECT_EQ(Call("SelectLayout", nine).result, Value::MakeBool(false));
  // Without the Scan page the size and rotation switches say so; the others answer true.
  std::vector<Value> off{Value::MakeBool(false)};
  EXPECT_EQ(Call("EnableScanSize", off).result, Value::MakeBool(false));
  EXPECT_EQ(Call("EnableScanRotation", off).result, Value::MakeBool(false));
  EXPECT_EQ(Call("EnableToggle", off).result, Value::MakeBool(true));
}

TEST_F(CalibrationAndWindowMembers, ViewSwitchesAndTheScriptFrameTool)
{
  std::vector<Value> none;
  // ShowData3D leaves a positive draw mode and ShowData2D a negative one: -2 becomes 2 and 3
  // becomes -3, while -3 stays. A mode of 7 becomes 1, so the 3D switch does more than drop the
  // sign.
  for (const auto& [before, member, after] : {std::tuple{7, "ShowData3D", 1}, std::tuple{-2, "ShowData3D", 2},
                                              std::tuple{3, "ShowData2D", -3}, std::tuple{-3, "ShowData2D", -3}}) {
    CurrentRecord().view3d_draw_mode = before;
    EXPECT_EQ(Call(member, none).result, Value::MakeBool(true));
    EXPECT_EQ(CurrentRecord().view3d_draw_mode, after) << member << " from " << before;
  }

  auto frame = [this](int16_t op, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    std::vector<Value> a{Value::MakeShort(op), Value::MakeShort(x1), Value::MakeShort(y1), Value::MakeShort(x2),
                         Value::MakeShort(y2)};
    return Call("AccessFrameTool", a).result;
  };
  // Starts positive so that the check below proves the call cleared it. The corners share column
  // 10, which gives a frame of no width: the tool is still selected and the call returns 0, but no
  // frame is set.
  g_scriptFrame[2] = 50.0f;
  EXPECT_EQ(frame(2, 10, 10, 10, 50), Value::MakeShort(0));
  EXPECT_EQ(g_mouseTool, 79);
  EXPECT_LE(g_scriptFrame[2], 0.0f);  // no frame
  EXPECT_EQ(g_promptText, "Click origin position,then drag to size");
  EXPECT_EQ(frame(2, 10, 10, 64, 20), Value::MakeShort(-1));  // column 64 is past the buffer
  // Operation 0 puts the tool away, which leaves g_mouseTool at -1.
  EXPECT_EQ(frame(0, 0, 0, 0, 0), Value::MakeShort(0));
  EXPECT_EQ(g_mouseTool, -1);

  // Column 70 lies outside the 64 columns, so the marker is refused.
  std::vector<Value> marker{Value::MakeShort(2), Value::MakeShort(70), Value::MakeShort(3)};
  EXPECT_EQ(Call("AccessMarkerTool", marker).result, Value::MakeShort(-1));
  // Operation 1 accepts empty coordinates, since it selects the tool and prompts for a click.
  std::vector<Value> place{Value::MakeShort(1), Value{}, Value{}};
  EXPECT_EQ(Call("AccessMarkerTool", place).result, Value::MakeShort(0));
  EXPECT_EQ(g_mouseTool, 80);
  EXPECT_EQ(g_promptText, "Click new position");
}
