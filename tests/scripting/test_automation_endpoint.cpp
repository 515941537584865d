#include <gtest/gtest.h>

#include <QLocalSocket>

#include "platform/dialog_service.h"
#include "platform/message_service.h"
#include "scripting_test_support.h"

using namespace quorra;
using namespace quorra::automation;

namespace {

class AutomationEndpointTest : public test::AutomationBuffers {
protected:
    void SetUp() override
    {
        AutomationBuffers::SetUp();
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
        endpoint = AutomationEndpointPath("endpoint-members");
        ASSERT_TRUE(server.Listen(endpoint));
    }
    void TearDown() override
    {
        server.Close();
        qunsetenv("XDG_RUNTIME_DIR");
        AutomationBuffers::TearDown();
    }

    QTemporaryDir runtime;
    QString endpoint;
    AutomationServer server;
};

}  // namespace

TEST_F(AutomationEndpointTest, TwoClientsAreTwoObjectsOnTheSameState)
{
    Reply put, got, byId, current, unknown, count, wrongKind, mismatch;
    int connections = 0;
    quorra_test::RunBesideEventLoop([&] {
        AutomationClient a, b;
        ASSERT_TRUE(a.Connect(endpoint));
        ASSERT_TRUE(b.Connect(endpoint));
        put = a.Put("buffername", Value::MakeString("x"));
        got = b.Get("BufferName");
        std::vector<Value> none;
        byId = b.Invoke(Kind::Get, {}, none, 55);
        current = b.Get("CurrentBuffer");
        unknown = a.Get("NoSuchMember");
        std::vector<Value> two{Value::MakeShort(1), Value::MakeShort(2)};
        count = a.Call("SelectBuffer", two);
        wrongKind = a.Put("SelectBuffer", Value::MakeShort(1));
        std::vector<Value> text{Value::MakeString("two")};
        mismatch = a.Call("SelectBuffer", text);
        connections = server.ConnectionCount();
    });
    EXPECT_EQ(connections, 2);
    EXPECT_EQ(put.status, kOk);
    EXPECT_EQ(got.result, Value::MakeString("x"));
    EXPECT_EQ(byId.result, Value::MakeString("x"));
    EXPECT_EQ(current.result, Value::MakeShort(1));
    EXPECT_EQ(unknown.status, kUnknownName);
    EXPECT_EQ(count.status, kBadParamCount);
    EXPECT_EQ(wrongKind.status, kMemberNotFound);
    EXPECT_EQ(mismatch.status, kTypeMismatch);
    EXPECT_EQ(g_currentBuffer, 0);  // refused calls never reached the member
    QCoreApplication::processEvents();
}

TEST_F(AutomationEndpointTest, ByReferenceArrayComesBackFilledAndPeerIsSameUser)
{
    BufferAt(0).samples[0] = 40000;
    BufferAt(0).samples[64 * 64 - 1] = 7;
    StoreValidCount(BufferAt(0), 64 * 64);
    Reply r;
    std::vector<Value> args{Value::MakeArray(std::vector<Value>(64 * 64))};
    bool sameUser = false;
    quorra_test::RunBesideEventLoop([&] {
        AutomationClient c;
        ASSERT_TRUE(c.Connect(endpoint));
        r = c.Call("GetBufferData", args);
    });
    EXPECT_EQ(r.status, kOk);
    EXPECT_EQ(r.result, Value::MakeLong(64 * 64));
    ASSERT_EQ(args[0].array.size(), 64u * 64u);
    EXPECT_EQ(args[0].array.front(), Value::MakeShort(-25536));
    EXPECT_EQ(args[0].array.back(), Value::MakeShort(7));

    QLocalSocket socket;
    socket.connectToServer(endpoint);
    ASSERT_TRUE(socket.waitForConnected(1000));
    sameUser = PeerIsSameUser(socket);
    EXPECT_TRUE(sameUser);
    EXPECT_FALSE(PeerIsSameUser(QLocalSocket()));
}

TEST_F(AutomationEndpointTest, MessageBoxAndInputBoxTakeTheScriptCaptionAndFormatDefaults)
{
    TestMessageService boxes;
    ScopedMessageService useBoxes(boxes);
    boxes.QueueAnswer(kIdOk);
    boxes.QueueAnswer(kIdNo);
    std::vector<Value> plain{Value::MakeString("x")};
    EXPECT_EQ(Call("MsgBox", plain).result, Value::MakeLong(kIdOk));
    std::vector<Value> yesNo{Value::MakeString("go?"), Value::MakeLong(4), Value::MakeString("Mine")};
    EXPECT_EQ(Call("MsgBox", yesNo).result, Value::MakeLong(kIdNo));
    std::vector<Value> emptyButtons{Value::MakeString("q"), Value{}};
    Call("MsgBox", emptyButtons);
    const auto shown = boxes.Boxes();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].caption, "VBScript: Tarvix");
    EXPECT_EQ(shown[0].text, "x");
    EXPECT_EQ(shown[0].buttons, BoxButtons::Ok);
    EXPECT_EQ(shown[1].caption, "Mine");
    EXPECT_EQ(shown[1].buttons, BoxButtons::YesNo);
    EXPECT_EQ(shown[2].buttons, BoxButtons::Ok);  // empty buttons: the question box, system modal
    EXPECT_EQ(shown[2].icon, BoxIcon::Question);

    TestDialogService dialogs;
    ScopedDialogService useDialogs(dialogs);
    const struct {
        Value preset;
        const char* shown;
    } presets[] = {
        {Value::MakeDouble(2.5), "2.500000"}, {Value::MakeBool(true), "TRUE"}, {Value::MakeLong(7), "7"},
        {Value::MakeString("abc"), "abc"},    {Value{}, ""},
    };
    for (const auto& p : presets) {
        std::vector<Value> args{Value::MakeString("Value?"), Value::MakeMissing(), p.preset};
        const Reply r = Call("InputBox", args);
        ASSERT_FALSE(dialogs.dialogs.empty());
        EXPECT_EQ(dialogs.dialogs.back().answer, p.shown);
        EXPECT_EQ(dialogs.dialogs.back().title, "VBScript: Tarvix");
        EXPECT_EQ(r.result, Value::MakeString(p.shown));  // answered OK unchanged
    }
    // Cancel still returns what the field holds.
    dialogs.QueueReply({27, std::string("typed"), {}, {}});
    std::vector<Value> args{Value::MakeString("Value?"), Value::MakeString("T")};
    EXPECT_EQ(Call("InputBox", args).result, Value::MakeString("typed"));
    EXPECT_EQ(dialogs.dialogs.back().title, "T");
}
