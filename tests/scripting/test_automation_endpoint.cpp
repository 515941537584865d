/*
 * Drives the automation endpoint the way script hosts do: a server listens on a local socket in a
 * temporary runtime folder, and requests sent to it act on the program's own buffers, dialogs and
 * pause ticker. The fixture opens the server before each test and closes it afterwards. Calls by a
 * client run inside RunBesideEventLoop and leave their replies in variables outside the lambda,
 * where they are checked once it has returned. The message box test, and the last step of the rich
 * text test, call the members directly without a socket. The held-answer test writes frames by
 * hand, because it must act while an answer is still outstanding.
 */
#include <cstring>
#include <memory>

#include <gtest/gtest.h>

#include <QLocalSocket>

#include "app/rich_text_dlgs.h"
#include "app/work_blocks.h"
#include "data/header_values.h"
#include "data/microscope_file.h"
#include "display/rendering.h"
#include "platform/dialog_service.h"
#include "platform/message_service.h"
#include "scripting/script_ticker.h"
#include "scripting_test_support.h"
#include "spectroscopy/spectroscopy_page.h"

using namespace quorra;
using namespace quorra::automation;

namespace {

// Adds a listening server to the buffer fixture, so a test can look at the same state from both
// sides: through a client, and directly through BufferAt and the globals.
class AutomationEndpointTest : public test::AutomationBuffers {
 protected:
  void SetUp() override
  {
    AutomationBuffers::SetUp();
    // The variable must be set before the endpoint path is asked for, because the endpoint's
    // folder is made below it. Set later, the socket would land outside the temporary folder.
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    endpoint = AutomationEndpointPath("endpoint-members");
    ASSERT_TRUE(server.Listen(endpoint));
  }
  void TearDown() override
  {
    // Undoes SetUp in reverse: the server stops taking requests before the buffers its members
    // work on are torn down.
    server.Close();
    qunsetenv("XDG_RUNTIME_DIR");
    AutomationBuffers::TearDown();
  }

  // Declared before the server and therefore destroyed after it, so the folder outlives the socket
  // inside it.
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
    // The put and the get spell the name differently and come from different clients. Both must
    // reach the one name of the current buffer.
    put = a.Put("buffername", Value::MakeString("x"));
    got = b.Get("BufferName");
    std::vector<Value> none;
    // With an empty name the request goes by dispatch id; 55 is the id the member table gives the
    // buffer name.
    byId = b.Invoke(Kind::Get, {}, none, 55);
    current = b.Get("CurrentBuffer");
    unknown = a.Get("NoSuchMember");
    // SelectBuffer takes one argument, so two are refused by their count, before their types
    // matter.
    std::vector<Value> two{Value::MakeShort(1), Value::MakeShort(2)};
    count = a.Call("SelectBuffer", two);
    // A put is for properties. On a method the name is found but the kind of access is not, hence
    // kMemberNotFound rather than kUnknownName.
    wrongKind = a.Put("SelectBuffer", Value::MakeShort(1));
    std::vector<Value> text{Value::MakeString("two")};
    mismatch = a.Call("SelectBuffer", text);
    // Counted while both clients are still in scope; they are destroyed when the lambda ends.
    connections = server.ConnectionCount();
  });
  EXPECT_EQ(connections, 2);
  EXPECT_EQ(put.status, kOk);
  EXPECT_EQ(got.result, Value::MakeString("x"));
  EXPECT_EQ(byId.result, Value::MakeString("x"));
  // Scripts number buffers from 1, so index 0 in g_currentBuffer is read as 1.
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
  // Samples are unsigned 16-bit values but reach the script as signed shorts: 40000 arrives as
  // 40000 - 65536 = -25536. The first and the last sample are set so that a short or shifted copy
  // shows.
  BufferAt(0).samples[0] = 40000;
  BufferAt(0).samples[64 * 64 - 1] = 7;
  StoreValidCount(BufferAt(0), 64 * 64);
  Reply r;
  // The caller supplies the array at full size, 4096 empty elements; the call fills it in place
  // and args holds the returned version afterwards.
  std::vector<Value> args{Value::MakeArray(std::vector<Value>(64 * 64))};
  bool sameUser = false;
  quorra_test::RunBesideEventLoop([&] {
    AutomationClient c;
    ASSERT_TRUE(c.Connect(endpoint));
    r = c.Call("GetBufferData", args);
  });
  EXPECT_EQ(r.status, kOk);
  // The result is the valid count stored above, not a status code.
  EXPECT_EQ(r.result, Value::MakeLong(64 * 64));
  ASSERT_EQ(args[0].array.size(), 64u * 64u);
  EXPECT_EQ(args[0].array.front(), Value::MakeShort(-25536));
  EXPECT_EQ(args[0].array.back(), Value::MakeShort(7));

  QLocalSocket socket;
  socket.connectToServer(endpoint);
  ASSERT_TRUE(socket.waitForConnected(1000));
  sameUser = PeerIsSameUser(socket);
  EXPECT_TRUE(sameUser);
  // A socket that was never connected has no peer to ask about, and that must count as a refusal.
  EXPECT_FALSE(PeerIsSameUser(QLocalSocket()));
}

TEST_F(AutomationEndpointTest, MessageBoxAndInputBoxTakeTheScriptCaptionAndFormatDefaults)
{
  TestMessageService boxes;
  ScopedMessageService useBoxes(boxes);
  // Answers are used up in order: the first box gets OK, the second No.
  boxes.QueueAnswer(kIdOk);
  boxes.QueueAnswer(kIdNo);
  std::vector<Value> plain{Value::MakeString("x")};
  EXPECT_EQ(Call("MsgBox", plain).result, Value::MakeLong(kIdOk));
  std::vector<Value> yesNo{Value::MakeString("go?"), Value::MakeLong(4), Value::MakeString("Mine")};
  EXPECT_EQ(Call("MsgBox", yesNo).result, Value::MakeLong(kIdNo));
  // Value{} is an argument that is present but empty, which is not the same as leaving it out: the
  // first call, without a buttons argument, shows a plain OK box.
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
  // Each preset is turned into the text the input field starts with. A double gets six decimals
  // and a Boolean is written in capitals, unlike the general conversion to a string argument,
  // which gives "True".
  const struct {
    Value preset;
    const char* shown;
  } presets[] = {
      {Value::MakeDouble(2.5), "2.500000"},
      {Value::MakeBool(true), "TRUE"},
      {Value::MakeLong(7), "7"},
      {Value::MakeString("abc"), "abc"},
      {Value{}, ""},
  };
  for (const auto& p : presets) {
    // The title is passed as missing, so the default caption has to appear while the third
    // argument still counts as the preset.
    std::vector<Value> args{Value::MakeString("Value?"), Value::MakeMissing(), p.preset};
    const Reply r = Call("InputBox", args);
    ASSERT_FALSE(dialogs.dialogs.empty());
    EXPECT_EQ(dialogs.dialogs.back().answer, p.shown);
    EXPECT_EQ(dialogs.dialogs.back().title, "VBScript: Tarvix");
    EXPECT_EQ(r.result, Value::MakeString(p.shown));  // answered OK unchanged
  }
  // Cancel still returns what the field holds.
  dialogs.QueueReply({27, std::string("typed"), {}, {}});
  // Here the preset is left out and a title is given, which replaces the default caption.
  std::vector<Value> args{Value::MakeString("Value?"), Value::MakeString("T")};
  EXPECT_EQ(Call("InputBox", args).result, Value::MakeString("typed"));
  EXPECT_EQ(dialogs.dialogs.back().title, "T");
}

TEST_F(AutomationEndpointTest, OutputsOfEveryKindReachTheScriptsVariables)
{
  // The acquisition time is split on the calendar, whatever the local zone's summer time.
  test::ScopedTimeZone summerTime("Europe/Berlin");
  // The whole part counts days and the fraction is the time of day, so .5 is 12:00. A shift by the
  // zone's summer time would show up in the hour.
  CurrentRecord().image_id_ole = 46204.5;  // 1 July 2026, midday
  for (int i = 0; i < 6; ++i) g_approachScriptArgs[i] = 0.5f * float(i + 1);
  SpsGridInfo& grid = g_gridSpectroscopy;
  grid = SpsGridInfo{};
  const float sweep[4] = {-10.0f, 10.0f, -2.0f, 2.0f};  // y range, then x range
  std::copy(sweep, sweep + 4, grid.sweep);
  std::snprintf(grid.text1, sizeof grid.text1, "nA");
  std::snprintf(grid.text2, sizeof grid.text2, "V");
  // GetImageData continues from a remembered position. Without the reset, the first line reported
  // below could depend on an earlier read.
  ResetImageReadPosition();
  ASSERT_TRUE(AllocateDisplayPixels());
  // The pattern repeats after 251 pixels, which is no multiple of the 64-pixel line, so
  // neighbouring lines differ and a copy starting at the wrong line is noticed.
  for (int i = 0; i < 64 * 64; ++i) g_displayPixels[i] = uint8_t(i % 251);
  // Two lines of 64 pixels count as drawn, so the call may hand out 128 bytes and no more.
  StoreDrawnCount(CurrentRecord(), 64 * 2);
  auto page = std::make_unique<SpectroscopyPage>();
  page->data_channels = 3;
  page->buffers[1].points[2] = {0.25f, -4.0f, 0.0f, 1, {}, 1};
  page->bufferInfo[1].acq_tip_pos_x = 6;
  page->bufferInfo[1].acq_tip_pos_y = 7;
  // The table holds a plain pointer while the unique_ptr keeps ownership. The entry is therefore
  // cleared before the page goes out of scope.
  g_spectroscopyPages[0] = page.get();

  std::vector<Value> time(7), approach(6), xy(6), image(5);
  // Curve number 2 is the page's buffers[1]. The array has room for four blocks of 2048 values,
  // and the last two arguments are outputs that start empty.
  std::vector<Value> curve{Value::MakeArray(std::vector<Value>(8192)), Value::MakeLong(2), Value::MakeBool(false),
                           Value{}, Value{}};
  Reply timeReply, approachReply, xyReply, imageReply, curveReply;
  quorra_test::RunBesideEventLoop([&] {
    AutomationClient c;
    ASSERT_TRUE(c.Connect(endpoint));
    timeReply = c.Call("AcquisitionTime", time);
    approachReply = c.Call("GetApproachArgs", approach);
    xyReply = c.Call("bulkXYInfo", xy);
    imageReply = c.Call("GetImageData", image);
    curveReply = c.Call("GetSPSData", curve);
  });
  g_spectroscopyPages[0] = nullptr;
  FreeWorkBlocks();
  grid = SpsGridInfo{};

  EXPECT_EQ(timeReply.status, kOk);
  // The order is day, month, year and then the time, so 1 July gives 1, 7.
  const int32_t calendar[7] = {1, 7, 2026, 12, 0, 0, 0};
  for (size_t i = 0; i < 7; ++i) EXPECT_EQ(time[i], Value::MakeLong(calendar[i])) << i;
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(approach[i], Value::MakeSingle(0.5f * float(i + 1))) << i;
  // The -1 reports the absence of grid data only; the ranges and units are filled in all the same.
  EXPECT_EQ(xyReply.result, Value::MakeShort(-1));  // no grid data
  // The order differs from the stored one: the x range comes first although sweep holds y first,
  // and text2 comes before text1.
  const Value xyExpected[6] = {Value::MakeSingle(-2.0f), Value::MakeSingle(2.0f), Value::MakeSingle(-10.0f),
                               Value::MakeSingle(10.0f), Value::MakeString("V"),  Value::MakeString("nA")};
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(xy[i], xyExpected[i]) << i;
  // The picture's first two lines as bytes, with the buffer's size and rows by reference.
  EXPECT_EQ(imageReply.result, Value::MakeLong(1));
  // The argument went in empty and comes back as an array, so the member sets the type as well as
  // the contents.
  ASSERT_EQ(image[0].type, VarType::Array);
  ASSERT_EQ(image[0].array.size(), 128u);
  EXPECT_EQ(image[0].array[127], Value::MakeByte(127));
  EXPECT_EQ(image[1], Value::MakeLong(64));
  EXPECT_EQ(image[2], Value::MakeLong(64));
  // The last two outputs are the first line handed out, 0 after the reset, and the number of
  // lines, 2.
  EXPECT_EQ(image[3], Value::MakeLong(0));
  EXPECT_EQ(image[4], Value::MakeLong(2));
  // A whole curve array crosses the endpoint both ways.
  EXPECT_EQ(curveReply.result, Value::MakeShort(3));
  ASSERT_EQ(curve[0].array.size(), 8192u);
  EXPECT_EQ(curve[0].array[2], Value::MakeSingle(0.25f));
  // The fields of one point lie 2048 elements apart, so point 2 has its first value at 2, its
  // second at 2050 and a later one at 6146.
  EXPECT_EQ(curve[0].array[2048 + 2], Value::MakeSingle(-4.0f));
  EXPECT_EQ(curve[0].array[6144 + 2], Value::MakeSingle(1.0f));
  // Tip positions are stored from 0 and reported from 1: 6 and 7 become 7 and 8.
  EXPECT_EQ(curve[3], Value::MakeShort(7));
  EXPECT_EQ(curve[4], Value::MakeShort(8));
}

TEST_F(AutomationEndpointTest, RichTextMessageKeepsItsPreviousTextsWhenNewOnesAreTooLong)
{
  TestDialogService dialogs;
  ScopedDialogService useDialogs(dialogs);
  // The dialog object is global and keeps its texts between calls, so both are emptied to keep an
  // earlier test from supplying a "previous" text.
  std::memset(g_richTextSkipDlg.m_title, 0, sizeof g_richTextSkipDlg.m_title);
  std::memset(g_richTextSkipDlg.m_text, 0, sizeof g_richTextSkipDlg.m_text);
  // The rows build on each other. In the second, 500 characters are too many and the text of the
  // first stays; in the third, the title of 100 characters is refused and "Step 2" stays. Text and
  // title are judged separately.
  const struct {
    QString text, title;
    int32_t kind;
    int pressed;
    const char *shownText, *shownTitle;
    bool cancel, skip;
  } cases[] = {
      {"Measure now", "Step 1", 1114, 1114, "Measure now", "Step 1", true, true},
      {QString(500, 'a'), "Step 2", 1, 2, "Measure now", "Step 2", true, false},
      {"Done", QString(100, 'b'), 0, 1, "Done", "Step 2", false, false},
  };
  std::vector<Reply> replies;
  // The answers are queued before the client starts, in the order of the cases, because each
  // dialog takes the next one as it opens.
  for (const auto& c : cases) dialogs.QueueReply({c.pressed, {}, {}, {}});
  quorra_test::RunBesideEventLoop([&] {
    AutomationClient client;
    ASSERT_TRUE(client.Connect(endpoint));
    for (const auto& c : cases) {
      std::vector<Value> args{Value::MakeString(c.text), Value::MakeString(c.title), Value::MakeLong(c.kind)};
      replies.push_back(client.Call("ShowMessage", args));
    }
  });
  ASSERT_EQ(replies.size(), std::size(cases));
  ASSERT_EQ(dialogs.dialogs.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(replies[i].result, Value::MakeShort(int16_t(cases[i].pressed))) << i;
    EXPECT_EQ(dialogs.dialogs[i].kind, DialogKind::RichTextSkip);
    EXPECT_EQ(dialogs.dialogs[i].text, cases[i].shownText) << i;
    EXPECT_EQ(dialogs.dialogs[i].title, cases[i].shownTitle) << i;
    EXPECT_EQ(dialogs.dialogs[i].skipButtons.cancelShown, cases[i].cancel) << i;
    EXPECT_EQ(dialogs.dialogs[i].skipButtons.skipShown, cases[i].skip) << i;
  }
  // 499 characters still fit.
  std::vector<Value> longest{Value::MakeString(QString(499, 'c')), Value::MakeString("t"), Value::MakeLong(0)};
  Call("ShowMessage", longest);
  EXPECT_EQ(dialogs.dialogs.back().text, std::string(499, 'c'));
}

// Script hosts waiting in `pause`, each on a socket of its own: one is killed while its answer is
// held, the other lives on. Lifting the pause, by an abort or by the countdown's end, must drop
// the dead host's answer with its connection and still answer the living one, which is then served
// as before.
TEST_F(AutomationEndpointTest, HeldAnswerOfAKilledHostGoesWithItsConnection)
{
  ScriptTicker& ticker = ScriptTicker::Instance();
  // Sends a request without waiting for the reply. AutomationClient hands back a Reply from each
  // call, so it could not leave one open while the test goes on.
  const auto send = [](QLocalSocket& socket, const char* member, Kind kind, std::vector<Value> args) {
    socket.write(Frame(EncodeRequest({kind, 0, member, std::move(args)})));
    socket.flush();
  };
  // Returns a reply once a whole frame has arrived, and nothing before that. Bytes of an
  // unfinished frame stay in pending, so the same byte array must be passed again on the next try.
  const auto answer = [](QLocalSocket& socket, QByteArray& pending) -> std::optional<Reply> {
    pending += socket.readAll();
    bool tooLarge = false;
    const std::optional<QByteArray> body = TakeFrame(pending, &tooLarge);
    return body ? DecodeReply(*body) : std::nullopt;
  };
  for (const char* lift : {"abort", "countdown"}) {
    SCOPED_TRACE(lift);
    // Starts each round with no pause in force, whatever the round before left behind.
    ticker.Abort();
    std::strcpy(BufferAt(0).buffername, "kept");
    // Held by pointer so that this socket can be destroyed in mid-test while the other stays in
    // use.
    auto killed = std::make_unique<QLocalSocket>();
    QLocalSocket living;
    for (QLocalSocket* host : {killed.get(), &living}) {
      host->connectToServer(endpoint);
      ASSERT_TRUE(host->waitForConnected(1000));
    }
    ASSERT_TRUE(quorra_test::ServeEventsUntil([&] { return server.ConnectionCount() == 2; }));
    send(*killed, "pause", Kind::Call, {Value::MakeSingle(1.0f)});
    // The first pause must have begun before the second host sends its own, so that both answers
    // are held at once.
    ASSERT_TRUE(quorra_test::ServeEventsUntil([&] { return ticker.Suspended(); }));
    send(living, "pause", Kind::Call, {Value::MakeSingle(1.0f)});
    // A pause of 1.0 starts the countdown at 10. The empty write buffer shows that the living
    // host's request has left its socket; the events run next let the server take it in.
    ASSERT_TRUE(
        quorra_test::ServeEventsUntil([&] { return ticker.PauseCountdown() == 10 && living.bytesToWrite() == 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(living.bytesAvailable(), 0);  // the living host waits in its pause

    // The host dies; the program lifts the pause before it has seen the socket close.
    killed->abort();
    // No events are run between this and the lifting of the pause, so the server has had no notice
    // of the closed socket when it comes to answer.
    killed.reset();
    if (std::strcmp(lift, "abort") == 0) {
      ticker.Abort();
    } else {
      // Eleven ticks, 0 to 10: one more than the countdown of 10, so that its end is passed and
      // not just reached.
      for (int tick = 0; tick <= 10; ++tick) ticker.Tick();
    }
    EXPECT_FALSE(ticker.Suspended());
    // The count has dropped although the test has run no events since the kill: the dead
    // connection went when its held answer came due.
    EXPECT_EQ(server.ConnectionCount(), 1);

    QByteArray pending;
    std::optional<Reply> paused;
    // The predicate stores what it finds, so the reply that ends the wait is the one checked
    // below.
    ASSERT_TRUE(quorra_test::ServeEventsUntil([&] { return (paused = answer(living, pending)).has_value(); }));
    EXPECT_EQ(paused->status, kOk);
    EXPECT_EQ(paused->result, Value::MakeBool(true));
    send(living, "BufferName", Kind::Get, {});
    std::optional<Reply> name;
    ASSERT_TRUE(quorra_test::ServeEventsUntil([&] { return (name = answer(living, pending)).has_value(); }));
    EXPECT_EQ(name->result, Value::MakeString("kept"));
    living.abort();
    // The next round waits for exactly two connections, so this one must first be gone from the
    // server.
    EXPECT_TRUE(quorra_test::ServeEventsUntil([&] { return server.ConnectionCount() == 0; }));
  }
}
