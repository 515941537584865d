#include <algorithm>
#include <array>
#include <functional>
#include <limits>
#include <tuple>

#include <gtest/gtest.h>

#include "app/work_blocks.h"
#include "control/controller_base.h"
#include "display/mouse_tool_state.h"
#include "display/rendering.h"
#include "platform/message_service.h"
#include "scripting/script_ticker.h"
#include "scripting_test_support.h"
#include "spectroscopy/page_buffers.h"
#include "spectroscopy/services.h"
#include "spectroscopy/spectroscopy_page.h"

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
    sps.data_channels = 4;
    g_spectroscopyPages[kSpsSlot] = &sps;
  }
  void TearDown() override
  {
    g_spectroscopyPages[kSpsSlot] = nullptr;
    ScriptTicker::Instance().Reset();
    RegisterSpectroscopyServices(nullptr);
    FreeWorkBlocks();
    AutomationBuffers::TearDown();
  }

  SentFloatsController controller;
  test::ScopedController useController{controller};
  AppliedRampValues pages;
  SpectroscopyPage sps;
  TestMessageService boxes;
  ScopedMessageService useBoxes{boxes};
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
  // Arrays of Variants: the samples of the 64 x 64 current buffer, and one curve of the sweep layout
  // (four blocks of 2,048: swept, measured, direction, valid) for curve buffer A.
  const std::vector<Value> samples{Value::MakeArray(std::vector<Value>(64 * 64, d(7)))};
  const std::vector<Value> curve(8192, d(1));
  const std::vector<Value> curveIntoA{Value::MakeArray(curve), Value::MakeLong(1), Value::MakeBool(false)};
  const std::function<double()> firstSample = [] { return double(CurrentRecord().samples[0]); };
  // Point 3 of curve A, the point given the numbers: its four values added.
  const std::function<double()> pointThree = [this] {
    const auto& p = sps.buffers[0].points[3];
    return double(p.x) + double(p.y) + double(p.direction) + double(p.valid);
  };
  const std::function<double()> boxesShown = [this] { return double(boxes.Boxes().size()); };
  const std::function<double()> tool = [] { return double(g_mouseTool); };
  const std::function<double()> rotation = [] {
    const float* r = CurrentRecord().view3d_xyzrot;
    return double(r[0]) + 1000 * double(r[1]) + 1000000 * double(r[2]);
  };
  const struct {
    const char* member;
    Kind kind;
    std::vector<Value> good;  // a call the member takes
    size_t at;                // the argument given NaN, +Infinity, -Infinity and the numbers below
    std::vector<double> beyond;
    std::function<double()> state;  // what the member would change
    double stateAfterGood;
    int element = -1;  // when the argument is an array: the element given the numbers
  } cases[] = {
      // Single: the largest is about 3.4E38.
      {"Zbias", Kind::Put, {d(1.5)}, 0, {1E39, -1E39}, lastZbias, 1.5},
      {"RampTipBiasSPS", Kind::Call, rampUp, 1, {1E39}, ramp, 11},
      {"RampTipBiasSPS", Kind::Call, rampUp, 2, {1E39}, ramp, 11},
      {"ProcessDataBuffers", Kind::Call, process, 3, {-1E39}, bufferThree, 200},
      // Long: -2147483648 .. 2147483647.
      {"ProcessDataBuffers", Kind::Call, process, 4, {2147483648.0, -2147483649.0}, bufferThree, 200},
      // Variants read as numbers. A sample takes the low 16 bits of any number truncated, so only the
      // numbers that are none are refused; the samples before the bad element stay as they were.
      {"PutBufferData", Kind::Call, samples, 0, {}, firstSample, 7, 5},
      // Swept and measured values are Singles; direction and valid words are truncated.
      {"PutSPSData", Kind::Call, curveIntoA, 0, {1E39, -1E39}, pointThree, 4, 3},
      {"PutSPSData", Kind::Call, curveIntoA, 0, {1E39}, pointThree, 4, 2048 + 3},
      {"PutSPSData", Kind::Call, curveIntoA, 0, {}, pointThree, 4, 4096 + 3},
      {"PutSPSData", Kind::Call, curveIntoA, 0, {}, pointThree, 4, 6144 + 3},
      // Sample column and row of the marker and the frame: a finite number past the buffer is -1.
      {"AccessMarkerTool", Kind::Call, {d(2), d(5), d(5)}, 1, {}, tool, 80},
      {"AccessMarkerTool", Kind::Call, {d(2), d(5), d(5)}, 2, {}, tool, 80},
      {"AccessFrameTool", Kind::Call, {d(2), d(5), d(5), d(9), d(9)}, 1, {}, tool, 79},
      {"AccessFrameTool", Kind::Call, {d(2), d(5), d(5), d(9), d(9)}, 4, {}, tool, 79},
      // The buttons of a box are a Long.
      {"MsgBox", Kind::Call, {Value::MakeString("x"), d(0)}, 1, {2147483648.0}, boxesShown, 1},
      {"DDDrotateXYZincr", Kind::Call, {d(1), d(2), d(3)}, 1, {1E39}, rotation, 3002001},
      // Short: -32768 .. 32767.
      {"CurrentBuffer", Kind::Put, {d(2)}, 0, {32768, -32769}, current, 1},
      // Long by reference: the caller's variables stay as they were given.
      {"GetImageData", Kind::Call, {Value{}, d(0), d(0), d(0), d(0)}, 1, {2147483648.0}, rowsOut, 64},
      // Boolean: any other number is true, so none is too large for it.
      {"BufferZBipolar", Kind::Put, {d(1)}, 0, {}, bipolar, 1},
  };
  for (auto* r = CurrentRecord().view3d_xyzrot; r != CurrentRecord().view3d_xyzrot + 3; ++r) *r = 0;
  for (const auto& c : cases) {
    ScriptTicker::Instance().Reset();
    pages.applied.clear();
    lastArgs.clear();
    std::vector<double> refused{kNotANumber, kInfinity, -kInfinity};
    refused.insert(refused.end(), c.beyond.begin(), c.beyond.end());
    for (double bad : refused) {
      const double before = c.state();
      std::vector<Value> args = c.good;
      (c.element < 0 ? args[c.at] : args[c.at].array[size_t(c.element)]) = Value::MakeDouble(bad);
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

// The 3-D view's angles grow by what a script adds; a sum that is no finite Single is refused as an
// overflow, and no angle moves, though each number given is finite.
TEST_F(MemberArgumentRanges, RotationsThatWouldPassTheLargestSingleAreRefused)
{
  const auto d = Value::MakeDouble;
  const struct {
    std::array<float, 3> before;
    std::vector<Value> step;
    AutomationError status;
    std::array<float, 3> after;
  } cases[] = {
      {{3E38f, 0, 0}, {d(3E38), d(0), d(0)}, kOverflow, {3E38f, 0, 0}},
      {{1, -3E38f, 2}, {d(5), d(-3E38), d(5)}, kOverflow, {1, -3E38f, 2}},
      {{1, 2, 3E38f}, {d(5), d(5), d(3E38)}, kOverflow, {1, 2, 3E38f}},
      // Back from near the largest is still a number.
      {{3E38f, 0, 0}, {d(-3E38), d(1), d(0)}, kOk, {0, 1, 0}},
  };
  for (const auto& c : cases) {
    float* r = CurrentRecord().view3d_xyzrot;
    std::copy(c.before.begin(), c.before.end(), r);
    std::vector<Value> args = c.step;
    const Reply reply = Call("DDDrotateXYZincr", args);
    EXPECT_EQ(reply.status, c.status) << c.step[0].number << " " << c.step[1].number << " " << c.step[2].number;
    EXPECT_EQ(reply.result, c.status == kOk ? Value::MakeBool(true) : Value{});
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(r[i], c.after[i]) << i;
  }
}
