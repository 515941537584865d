#include <gtest/gtest.h>

#include "control/controller_base.h"
#include "control/lib_controller.h"
#include "data/controller_definition.h"
#include "scripting_test_support.h"

using namespace quorra;
using namespace quorra::automation;

namespace {

class TextRecordingController : public CControllerBase {
public:
    void SendDSPCommand(const char* text) override { sent.emplace_back(text); }
    std::vector<std::string> sent;
};

class ControllerMembers : public test::AutomationBuffers {
protected:
    void SetUp() override
    {
        AutomationBuffers::SetUp();
        previous = g_controller;
        g_controller = &controller;
        g_viewMode = 0;
        g_ioCalibration.ApprDevMaxV = 210.0f;
        std::memset(g_libController.approachWaveTable, 0, sizeof g_libController.approachWaveTable);
        g_libController.approachWave = 0;
    }
    void TearDown() override
    {
        g_controller = previous;
        AutomationBuffers::TearDown();
    }
    TextRecordingController controller;
    CControllerBase* previous = nullptr;
};

}  // namespace

TEST_F(ControllerMembers, DspTextsUpTo119CharactersAreSentOnlineOnly)
{
    std::vector<Value> args{Value::MakeString(QString(119, 'a'))};
    EXPECT_EQ(Call("SendDSPCommand", args).result, Value::MakeShort(0));
    args = {Value::MakeString(QString(120, 'b'))};
    EXPECT_EQ(Call("SendDSPCommand", args).result, Value::MakeShort(-1));
    g_viewMode = 1;
    args = {Value::MakeString("c")};
    EXPECT_EQ(Call("SendDSPCommand", args).result, Value::MakeShort(-2));
    g_viewMode = 0;
    EXPECT_EQ(controller.sent, std::vector<std::string>{std::string(119, 'a')});
}

TEST_F(ControllerMembers, ApproachWaveEntriesAreCheckedBeforeTheyAreStored)
{
    const struct {
        int16_t segment, index, code;
        float value;
        float maxV;
        bool accepted;
    } cases[] = {
        {0, 0, 5, 105.0f, 210.0f, true},    // half scale: 1023 in the high half
        {4, 103, 1, -128.0f, 256.0f, true}, // the last entry: -1023.5 truncates to -1023
        {5, 0, 1, 1.0f, 210.0f, false},     // no sixth segment
        {0, -1, 1, 1.0f, 210.0f, false},    // a negative index would write before the table
        {0, 104, 1, 1.0f, 210.0f, false},
        {0, 0, 1, 1.0f, 0.0f, false},       // no device maximum: no scale
        {0, 0, 1, 100.0f, 1.0f, false},     // 204700 does not fit 16 bits
    };
    for (const auto& c : cases) {
        g_ioCalibration.ApprDevMaxV = c.maxV;
        std::vector<Value> args{Value::MakeShort(c.segment), Value::MakeShort(c.index), Value::MakeShort(c.code),
                                Value::MakeSingle(c.value)};
        EXPECT_EQ(Call("DefineApproachWave", args).result, Value::MakeBool(c.accepted))
            << c.segment << " " << c.index << " " << c.maxV;
    }
    EXPECT_EQ(g_libController.approachWaveTable[0][0], (1023u << 16) | 5u);
    EXPECT_EQ(g_libController.approachWaveTable[4][103], (uint32_t(uint16_t(-1023)) << 16) | 1u);
    EXPECT_EQ(g_libController.approachWave, 104);
}

TEST_F(ControllerMembers, ReservedMembersAnswerFixedValues)
{
    EXPECT_EQ(Get("PlaceHolder10").result, Value::MakeSingle(0));
    EXPECT_EQ(Get("PlaceHolder13").result, Value{});
    EXPECT_EQ(Get("PlaceHolder30").result, Value::MakeLong(0));
    EXPECT_EQ(Put("PlaceHolder30", Value::MakeLong(5)).status, kOk);
    EXPECT_EQ(Get("PlaceHolder30").result, Value::MakeLong(0));
    std::vector<Value> name{Value::MakeString("movie.avi")};
    EXPECT_EQ(Call("AVIOpenFile", name).result, Value::MakeLong(-9));
    std::vector<Value> none;
    EXPECT_EQ(Call("AVIAddFrameToFile", none).result, Value::MakeLong(-1));
    EXPECT_EQ(Call("AVICloseFile", none).result, Value::MakeLong(-9));
    Put("MessageControl", Value::MakeShort(3));
    EXPECT_EQ(Get("MessageControl").result, Value::MakeShort(3));
    Put("MessageControl", Value::MakeShort(0));
}
