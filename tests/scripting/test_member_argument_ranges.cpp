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
  const std::function<double()> lastZbias = [this] {
    return controller.sent.empty() ? -1.0 : double(controller.sent.back().second);
  };
  const std::function<double()> ramp = [this] {
    return double(pages.applied.size()) + (Get("RampInProgress").result.number != 0 ? 10 : 0);
  };
  const std::function<double()> bufferThree = [] { return double(BufferAt(2).samples[0]); };
  const std::function<double()> current = [] { return double(g_currentBuffer); };
  const std::function<double()> rowsOut = [this] { return lastArgs.size() > 2 ? lastArgs[2].number : 0.0; };
  const std::function<double()> bipolar = [] { return double(CurrentRecord().ExSourceZBiP); };
  // Op 3 writes buffer 1's samples times the factor into buffer 3: 100 x 2.
  const std::vector<Value> process{d(1), d(1), d(3), d(2), d(0), d(3)};
  const std::vector<Value> rampUp{d(0), d(1), d(1)};
  const struct {
    const char* member;
    Kind kind;
    std::vector<Value> good;  // a call the member takes
    size_t at;                // the argument given NaN, +Infinity, -Infinity and the numbers below
    std::vector<double> beyond;
    std::function<double()> state;  // what the member would change
    double stateAfterGood;
  } cases[] = {
      // Single: the largest is about 3.4E38.
      {"Zbias", Kind::Put, {d(1.5)}, 0, {1E39, -1E39}, lastZbias, 1.5},
      {"RampTipBiasSPS", Kind::Call, rampUp, 1, {1E39}, ramp, 11},
      {"RampTipBiasSPS", Kind::Call, rampUp, 2, {1E39}, ramp, 11},
      {"ProcessDataBuffers", Kind::Call, process, 3, {-1E39}, bufferThree, 200},
      // Long: -2147483648 .. 2147483647.
      {"ProcessDataBuffers", Kind::Call, process, 4, {2147483648.0, -2147483649.0}, bufferThree, 200},
      // Short: -32768 .. 32767.
      {"CurrentBuffer", Kind::Put, {d(2)}, 0, {32768, -32769}, current, 1},
      // Long by reference: the caller's variables stay as they were given.
      {"GetImageData", Kind::Call, {Value{}, d(0), d(0), d(0), d(0)}, 1, {2147483648.0}, rowsOut, 64},
      // Boolean: any other number is true, so none is too large for it.
      {"BufferZBipolar", Kind::Put, {d(1)}, 0, {}, bipolar, 1},
  };
  for (const auto& c : cases) {
    ScriptTicker::Instance().Reset();
    pages.applied.clear();
    lastArgs.clear();
    std::vector<double> refused{kNotANumber, kInfinity, -kInfinity};
    refused.insert(refused.end(), c.beyond.begin(), c.beyond.end());
    for (double bad : refused) {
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
