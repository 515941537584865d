// The scan members that need no window: the number of scans, the overscan, tip placement and a
// scan start, each with what the controller was sent.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../control/command_log_controller.h"
#include "control/controller_state.h"
#include "control/group_enable.h"
#include "data/scan_settings.h"
#include "data/view_only_state.h"
#include "scripting_test_support.h"

using namespace quorra;
using namespace quorra::automation;

namespace {

class ScanMembers : public test::AutomationBuffers {
 protected:
  void SetUp() override
  {
    AutomationBuffers::SetUp();
    g_viewOnly = 0;
    g_highVoltageOn = 1;
    StoreScanning(0);
  }
  void TearDown() override
  {
    g_highVoltageOn = 0;
    StoreScanning(0);
    AutomationBuffers::TearDown();
  }
  std::vector<std::string> log;
  quorra::testing::CommandLogController controller{log};
  test::ScopedController useController{controller};
};

}  // namespace

TEST_F(ScanMembers, NumberOfScansTakesMinusOneAndPositiveCountsOnly)
{
  g_scanSettings.ScanPreset = 3;
  g_scanSettings.SingleScan = 1;
  const struct {
    int16_t given;
    int preset, single;
  } cases[] = {
      {0, 3, 1},                // ignored
      {-2, 3, 1},               // ignored
      {5, 5, 0},                // more than one: no single scan
      {1, 1, 1},  {-1, -1, 0},  // continuous
  };
  for (const auto& c : cases) {
    Put("NrScans", Value::MakeShort(c.given));
    EXPECT_EQ(Get("NrScans").result, Value::MakeShort(int16_t(c.preset))) << c.given;
    EXPECT_EQ(g_scanSettings.SingleScan, c.single) << c.given;
    EXPECT_EQ(Get("SingleScan").result, Value::MakeBool(c.single != 0)) << c.given;
  }
  EXPECT_TRUE(log.empty());
}

TEST_F(ScanMembers, OverscanIsStoredOnlyFromZeroToTenAndNotSent)
{
  g_scanSettings.OverscanXPrcnt = 4.0f;
  g_scanSettings.OverscanYPrcnt = 6.0f;
  const struct {
    const char* member;
    float given, kept;
  } cases[] = {
      {"OverscanX", 12.0f, 4.0f}, {"OverscanX", 10.0f, 10.0f}, {"OverscanX", -0.5f, 10.0f},
      {"OverscanX", 0.0f, 0.0f},  {"OverscanY", 10.5f, 6.0f},  {"OverscanY", 2.5f, 2.5f},
  };
  for (const auto& c : cases) {
    Put(c.member, Value::MakeSingle(c.given));
    EXPECT_EQ(Get(c.member).result, Value::MakeSingle(c.kept)) << c.member << " " << c.given;
  }
  EXPECT_TRUE(log.empty());
}

TEST_F(ScanMembers, TipIsPlacedOnlyOnASampleOfALiveGroupWhileIdle)
{
  // Buffer 1 is 64 x 64 and alone in its group, which is live on the controller.
  for (int b = 0; b < 4; ++b) BufferAt(b).Group_id = b;
  BufferAt(0).controller_enabled = 1;
  auto place = [this](int16_t x, int16_t y, bool jump) {
    std::vector<Value> args{Value::MakeShort(x), Value::MakeShort(y), Value::MakeBool(jump)};
    return Call("PositionTipInScanAreaByIndex", args).result;
  };
  const struct {
    int16_t x, y;
    bool jump;
    bool placed;
    const char* sent;
  } cases[] = {
      {64, 0, true, false, nullptr},  // one column past the last
      {0, 64, true, false, nullptr},
      {-1, 5, true, false, nullptr},
      {63, 63, true, true, "PositionTip(63, 63, 0)"},
      {10, 20, false, true, "PositionTip(10, 20, 2)"},  // walked in unit steps
  };
  for (const auto& c : cases) {
    log.clear();
    EXPECT_EQ(place(c.x, c.y, c.jump), Value::MakeBool(c.placed)) << c.x << "," << c.y;
    EXPECT_EQ(log, c.sent ? std::vector<std::string>{c.sent} : std::vector<std::string>{}) << c.x << "," << c.y;
  }
  // A sample of the buffer, but no placement while scanning, with the high voltage off or with
  // the group not live.
  log.clear();
  StoreScanning(1);
  EXPECT_EQ(place(5, 5, true), Value::MakeBool(false));
  StoreScanning(0);
  g_highVoltageOn = 0;
  EXPECT_EQ(place(5, 5, true), Value::MakeBool(false));
  g_highVoltageOn = 1;
  BufferAt(0).controller_enabled = 0;
  EXPECT_EQ(place(5, 5, true), Value::MakeBool(false));
  EXPECT_TRUE(log.empty());
}

TEST_F(ScanMembers, StartDuringAScanAnswersTrueAtOnceAndStartsNothing)
{
  StoreScanning(1);
  std::vector<Value> none;
  EXPECT_EQ(Call("StartSPMScan", none).result, Value::MakeBool(true));
  EXPECT_EQ(object.TakeHoldRequest(), AutomationObject::Hold::None) << "the script does not wait";
  EXPECT_TRUE(log.empty()) << "no scan command";
}
