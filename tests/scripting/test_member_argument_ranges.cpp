#include <functional>
#include <limits>
#include <tuple>

#include <gtest/gtest.h>

#include "app/work_blocks.h"
#include "control/controller_base.h"
#include "display/rendering.h"
#include "scripting/script_ticker.h"
#include "scripting_test_support.h"
#include "spectroscopy/services.h"

using namespace quorra;
using namespace quorra::automation;

namespace {

constexpr double kNotANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

class SentFloatsController : public CControllerBase {
 public:
  void DefineFloatParameter(int32_t, int32_t letter, float value) override { sent.emplace_back(letter, value); }
  std::vector<std::pair<int32_t, float>> sent;
};

class AppliedRampValues : public SpectroscopyServicesStandIn {
 public:
  void ApplyParameter(int, int, float value) override { applied.push_back(value); }
  std::vector<float> applied;
};

// A script hands a member a number its argument's type cannot hold: the call is refused before the
// member runs, so nothing is stored or sent.
class MemberArgumentRanges : public test::AutomationBuffers {
 protected:
  void SetUp() override
  {
    AutomationBuffers::SetUp();
    ScriptTicker::Instance().Reset();
    RegisterSpectroscopyServices(&pages);
    ResetImageReadPosition();
    ASSERT_TRUE(AllocateDisplayPixels());
    // Servo off, so that Zbias goes to the controller.
    CurrentRecord().i_servo_gain = 0;
    CurrentRecord().p_servo_gain = 0;
    for (int i = 0; i < 64 * 64; ++i) BufferAt(0).samples[i] = 100;
    StoreValidCount(BufferAt(0), 64 * 64);
  }
  void TearDown() override
  {
    ScriptTicker::Instance().Reset();
    RegisterSpectroscopyServices(nullptr);
    FreeWorkBlocks();
    AutomationBuffers::TearDown();
  }

  SentFloatsController controller;
  test::ScopedController useController{controller};
  AppliedRampValues pages;
  std::vector<Value> lastArgs;  // the caller's variables after the last call
};

}  // namespace

TEST_F(MemberArgumentRanges, NaNInfinityAndOverflowAreRefusedForEveryArgumentType)
{
  const auto d = Value::MakeDouble;
  const struct {
    const char* member;
    Kind kind;
    std::vector<Value> good;  // a call the member takes
    size_t at;                // the argument that is given the numbers out of range
    std::vector<double> outOfRange;
    std::function<double()> state;  // what the member would change
    double stateAfterGood;
  } cases[] = {
      // Single: the largest Single is about 3.4E38.
      {"Zbias", Kind::Put, {d(1.5)}, 0, {kNotANumber, kInfinity, -kInfinity, 1E39, -1E39},
       [this] { return controller.sent.empty() ? -1.0 : double(controller.sent.back().second); }, 1.5},
      {"RampTipBiasSPS", Kind::Call, {d(0), d(1), d(1)}, 1, {kNotANumber, kInfinity, -kInfinity, 1E39},
       [this] { return double(pages.applied.size()) + (Get("RampInProgress").result.number != 0 ? 10 : 0); }, 11},
      {"RampTipBiasSPS", Kind::Call, {d(0), d(1), d(1)}, 2, {kNotANumber, kInfinity, -kInfinity, 1E39},
       [this] { return double(pages.applied.size()) + (Get("RampInProgress").result.number != 0 ? 10 : 0); }, 11},
      // Op 3 writes sample x factor into buffer 3: 100 x 2.
      {"ProcessDataBuffers", Kind::Call, {d(1), d(1), d(3), d(2), d(0), d(3)}, 3, {kNotANumber, kInfinity, -kInfinity, 1E39},
       [] { return double(BufferAt(2).samples[0]); }, 200},
      // Long: -2147483648 .. 2147483647.
      {"ProcessDataBuffers", Kind::Call, {d(1), d(1), d(3), d(2), d(0), d(3)}, 4,
       {kNotANumber, kInfinity, -kInfinity, 2147483648.0, -2147483649.0}, [] { return double(BufferAt(2).samples[0]); }, 200},
      // Short: -32768 .. 32767.
      {"CurrentBuffer", Kind::Put, {d(2)}, 0, {kNotANumber, kInfinity, -kInfinity, 32768, -32769},
       [] { return double(g_currentBuffer); }, 1},
      // Long by reference: the caller's variables stay as they were given.
      {"GetImageData", Kind::Call, {Value{}, d(0), d(0), d(0), d(0)}, 1, {kNotANumber, kInfinity, -kInfinity, 2147483648.0},
       [this] { return lastArgs.size() > 2 ? lastArgs[2].number : 0.0; }, 64},
      // Boolean: no number is too large for a truth value, but NaN and the infinities are no numbers it can hold.
      {"BufferZBipolar", Kind::Put, {d(1)}, 0, {kNotANumber, kInfinity, -kInfinity},
       [] { return double(CurrentRecord().ExSourceZBiP); }, 1},
  };
  for (const auto& c : cases) {
    ScriptTicker::Instance().Reset();
    pages.applied.clear();
    lastArgs.clear();
    for (double bad : c.outOfRange) {
      const double before = c.state();
      std::vector<Value> args = c.good;
      args[c.at] = Value::MakeDouble(bad);
      const Reply r = c.kind == Kind::Put ? Put(c.member, args[0]) : Call(c.member, args);
      lastArgs = args;
      EXPECT_EQ(r.status, kOverflow) << c.member << " " << c.at << " " << bad;
      EXPECT_EQ(r.error, "Overflow") << c.member;
      EXPECT_EQ(r.result, Value{}) << c.member;
      EXPECT_TRUE(r.args.empty()) << c.member;
      EXPECT_EQ(c.state(), before) << c.member << " " << c.at << " " << bad;
    }
    // The program goes on: the same member still takes a number in range.
    std::vector<Value> args = c.good;
    const Reply r = c.kind == Kind::Put ? Put(c.member, args[0]) : Call(c.member, args);
    lastArgs = args;
    EXPECT_EQ(r.status, kOk) << c.member;
    EXPECT_EQ(c.state(), c.stateAfterGood) << c.member << " " << c.at;
  }
}
