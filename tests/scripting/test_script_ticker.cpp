#include <cmath>
#include <limits>
#include <tuple>

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include "scripting/script_ticker.h"
#include "scripting_test_support.h"
#include "spectroscopy/services.h"

using namespace quorra;
using namespace quorra::automation;

namespace {

// Records every parameter a ramp hands to a page.
class RecordingPages : public SpectroscopyServicesStandIn {
 public:
  void ApplyParameter(int slot, int id, float value) override { applied.emplace_back(slot, id, value); }
  std::vector<std::tuple<int, int, float>> applied;
};

class ScriptTickerTest : public test::AutomationBuffers {
 protected:
  void SetUp() override
  {
    AutomationBuffers::SetUp();
    ScriptTicker::Instance().Reset();
    RegisterSpectroscopyServices(&pages);
  }
  void TearDown() override
  {
    ScriptTicker::Instance().Reset();
    RegisterSpectroscopyServices(nullptr);
    AutomationBuffers::TearDown();
  }
  Reply Ramp(const char* member, float start, float end, float seconds)
  {
    std::vector<Value> args{Value::MakeSingle(start), Value::MakeSingle(end), Value::MakeSingle(seconds)};
    return Call(member, args);
  }
  std::vector<float> Values() const
  {
    std::vector<float> v;
    for (const auto& a : pages.applied) v.push_back(std::get<2>(a));
    return v;
  }

  RecordingPages pages;
  ScriptTicker& ticker = ScriptTicker::Instance();
};

}  // namespace

TEST_F(ScriptTickerTest, RampSendsStartAtOnceThenATenthPerTickAndEndsOnTheEndValue)
{
  EXPECT_EQ(Ramp("RampTipBiasSPS", 0, 1, 1).result, Value::MakeBool(true));
  ASSERT_EQ(pages.applied.size(), 1u);
  EXPECT_EQ(pages.applied[0], std::make_tuple(kSpsSlot, 182, 0.0f));
  EXPECT_TRUE(ticker.TimerArmed());
  EXPECT_EQ(Get("RampInProgress").result, Value::MakeBool(true));
  int ticks = 0;
  while (ticker.RampRunning() && ticks < 20) {
    ticker.Tick();
    ++ticks;
  }
  EXPECT_TRUE(ticks == 10 || ticks == 11) << ticks;
  const std::vector<float> v = Values();
  for (int i = 1; i <= 9; ++i) EXPECT_NEAR(v[size_t(i)], 0.1f * float(i), 1e-5f) << i;
  EXPECT_EQ(v.back(), 1.0f);
  EXPECT_EQ(Get("RampInProgress").result, Value::MakeBool(false));
  for (const auto& a : pages.applied) EXPECT_EQ(std::get<0>(a), kSpsSlot);  // the point page only
}

TEST_F(ScriptTickerTest, RampsByMemberTargetTheirPageAndParameter)
{
  const struct {
    const char* member;
    int slot;
    int id;
  } cases[] = {
      {"RampTipBiasEC", kEcSlot, 182},
      {"RampVtipEC", kEcSlot, 144},
      {"RampVSampleEC", kEcSlot, 145},
      {"RampTipBiasSPS", kSpsSlot, 182},
  };
  for (const auto& c : cases) {
    pages.applied.clear();
    ASSERT_EQ(Ramp(c.member, 2, 1, 0.3f).result, Value::MakeBool(true)) << c.member;
    while (ticker.RampRunning()) ticker.Tick();
    // 2, 1.667, 1.333, then 1 (sent once more when the third step lands on it exactly).
    ASSERT_TRUE(pages.applied.size() == 4u || pages.applied.size() == 5u) << c.member;
    for (const auto& a : pages.applied) {
      EXPECT_EQ(std::get<0>(a), c.slot) << c.member;
      EXPECT_EQ(std::get<1>(a), c.id) << c.member;
    }
    EXPECT_NEAR(std::get<2>(pages.applied[1]), 2.0f - 1.0f / 3.0f, 1e-5f);
    EXPECT_EQ(std::get<2>(pages.applied.back()), 1.0f);
  }
}

TEST_F(ScriptTickerTest, ZeroSecondRampAndEqualEnds)
{
  // Over no time: the start at once, the end on the first tick and again on the second, where it ends.
  Ramp("RampTipBiasSPS", 0.5f, -0.5f, 0);
  ticker.Tick();
  EXPECT_TRUE(ticker.RampRunning());
  ticker.Tick();
  EXPECT_FALSE(ticker.RampRunning());
  EXPECT_EQ(Values(), (std::vector<float>{0.5f, -0.5f, -0.5f}));

  pages.applied.clear();
  EXPECT_EQ(Ramp("RampVtipEC", 0.2f, 0.2f, 5).result, Value::MakeBool(false));
  EXPECT_TRUE(pages.applied.empty());
}

// Ends and times at the ends of a Single: every step is a finite number between the two ends. A
// ramp over a very long time creeps from its start (each value still the start, as a float shows
// it) and runs on; a short one across the whole range passes through its middle.
TEST_F(ScriptTickerTest, RampsBetweenHugeEndsTakeFiniteStepsTowardTheirEnd)
{
  constexpr float kHuge = 3e38f;
  const struct {
    const char* member;
    float start, end, seconds;
    int ticks;                    // ticks driven
    bool running;                 // RampInProgress after them
    std::vector<float> expected;  // the start, then one value per tick
  } cases[] = {
      // 3e39 ticks of -0.2: the first steps round back to the start.
      {"RampTipBiasSPS", kHuge, -kHuge, kHuge, 5, true, {kHuge, kHuge, kHuge, kHuge, kHuge, kHuge}},
      // 1e37 ticks of -60.
      {"RampTipBiasEC", kHuge, -kHuge, 1e36f, 5, true, {kHuge, kHuge, kHuge, kHuge, kHuge, kHuge}},
      // 1e37 ticks of 30.
      {"RampVtipEC", 0, kHuge, 1e36f, 3, true, {0, 30, 60, 90}},
      // 2.5 ticks of -2.4e38: the third step passes the end, which it sends and ends on.
      {"RampTipBiasSPS", kHuge, -kHuge, 0.25f, 3, false, {kHuge, 6e37f, -1.8e38f, -kHuge}},
      // No time, or a negative one: one tick of 6e38 lands on the end.
      {"RampVSampleEC", -kHuge, kHuge, 0, 2, false, {-kHuge, kHuge, kHuge}},
      {"RampTipBiasSPS", 1, 2, -kHuge, 2, false, {1, 2, 2}},
  };
  for (const auto& c : cases) {
    pages.applied.clear();
    ASSERT_EQ(Ramp(c.member, c.start, c.end, c.seconds).result, Value::MakeBool(true)) << c.member;
    for (int i = 0; i < c.ticks; ++i) ticker.Tick();
    EXPECT_EQ(Get("RampInProgress").result, Value::MakeBool(c.running)) << c.member << " " << c.seconds;
    const std::vector<float> v = Values();
    ASSERT_EQ(v.size(), c.expected.size()) << c.member << " " << c.seconds;
    for (size_t i = 0; i < v.size(); ++i)
      EXPECT_NEAR(v[i], c.expected[i], 1e-6 * std::fabs(c.expected[i])) << c.member << " " << c.seconds << " #" << i;
    ticker.EndRamp();
  }

  // A time no Single holds is refused: nothing is sent and no ramp runs.
  pages.applied.clear();
  std::vector<Value> args{Value::MakeSingle(0), Value::MakeSingle(1),
                          Value::MakeDouble(std::numeric_limits<double>::quiet_NaN())};
  EXPECT_EQ(Call("RampTipBiasEC", args).status, kOverflow);
  EXPECT_TRUE(pages.applied.empty());
  EXPECT_EQ(Get("RampInProgress").result, Value::MakeBool(false));
}

TEST_F(ScriptTickerTest, PauseCountsDownInTicksAndSuspendsAreCounted)
{
  const struct {
    float seconds;
    int resumedOnTick;  // 0: never suspended
  } cases[] = {{1.5f, 16}, {0.05f, 1}, {0.0f, 1}, {-1.0f, 0}, {-0.001f, 0}};
  for (const auto& c : cases) {
    std::vector<Value> args{Value::MakeSingle(c.seconds)};
    EXPECT_EQ(Call("pause", args).result, Value::MakeBool(true));
    EXPECT_EQ(object.TakeHoldRequest(), AutomationObject::Hold::WhileSuspended);
    if (c.resumedOnTick == 0) {
      EXPECT_FALSE(ticker.Suspended()) << c.seconds;
      continue;
    }
    int tick = 0;
    while (ticker.Suspended() && tick < 100) {
      ticker.Tick();
      ++tick;
    }
    EXPECT_EQ(tick, c.resumedOnTick) << c.seconds;
    EXPECT_FALSE(ticker.TimerArmed());
  }

  // The operator suspends during a pause: the pause's end leaves the script suspended.
  std::vector<Value> args{Value::MakeSingle(0.2f)};
  Call("pause", args);
  EXPECT_EQ(ticker.SetScriptThreadState(0), 1);
  for (int i = 0; i < 5; ++i) ticker.Tick();
  EXPECT_EQ(ticker.PauseCountdown(), -1);
  EXPECT_TRUE(ticker.Suspended());
  EXPECT_EQ(ticker.SetScriptThreadState(1), 1);
  EXPECT_FALSE(ticker.Suspended());
  EXPECT_EQ(ticker.SetScriptThreadState(2), 0);
  // A second pause while one runs replaces its countdown and holds no second suspend.
  Call("pause", args);
  Call("pause", args);
  for (int i = 0; i < 3; ++i) ticker.Tick();
  EXPECT_FALSE(ticker.Suspended());
}

TEST_F(ScriptTickerTest, PausedScriptGetsItsAnswerOnlyWhenResumed)
{
  QTemporaryDir runtime;
  qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
  AutomationServer server;
  ASSERT_TRUE(server.Listen(AutomationEndpointPath("ticker")));
  Reply paused, after;
  QElapsedTimer clock;
  qint64 waited = 0;
  quorra_test::RunBesideEventLoop([&] {
    AutomationClient c;
    ASSERT_TRUE(c.Connect(server.EndpointPath()));
    std::vector<Value> args{Value::MakeSingle(0.3f)};
    clock.start();
    paused = c.Call("pause", args);
    waited = clock.elapsed();
    after = c.Get("CurrentBuffer");
  });
  EXPECT_EQ(paused.result, Value::MakeBool(true));
  // Three ticks of countdown and the tick that resumes: about 400 ms on the real timer.
  EXPECT_GE(waited, 350);
  EXPECT_EQ(after.result, Value::MakeShort(1));
  server.Close();
  qunsetenv("XDG_RUNTIME_DIR");
}
