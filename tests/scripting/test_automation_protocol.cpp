/*
 * Checks the parts the endpoint is built from, mostly without any connection: the member table,
 * the conversion of arguments, the wire format and the private folder of the socket. A request is
 * decoded from a frame, its member is found by name or dispatch id, and its arguments are
 * converted to the declared types; each step has a test of its own here. Most tests are tables of
 * inputs and expected results, with refusals shown as an empty optional, a null pointer or an
 * empty path. Only the folder test touches the file system and opens servers.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>

#include "scripting/member_table.h"
#include "scripting_test_support.h"

using namespace quorra;
using namespace quorra::automation;

TEST(AutomationMembers, NamesFindTheirDispatchIdsWithoutRegardToCase)
{
  // Spellings that differ only in case must give the same id. PlaceHolder30 with 102 and
  // RampTipBiasEC with 103 stand on either side of the border between properties and methods.
  const struct {
    const char* name;
    int id;
    bool property;
  } cases[] = {
      {"GetBufferData", 211, false}, {"getbufferdata", 211, false}, {"pause", 111, false},
      {"PAUSE", 111, false},         {"PlaceHolder30", 102, true},  {"TipBiasEC", 1, true},
      {"PutECData", 215, false},     {"placeholder10", 82, true},   {"RampTipBiasEC", 103, false},
      {"MsgBox", 176, false},        {"inputbox", 177, false},      {"bufferName", 55, true},
  };
  for (const auto& c : cases) {
    const MemberInfo* m = MemberByName(c.name);
    ASSERT_NE(m, nullptr) << c.name;
    EXPECT_EQ(m->id, c.id) << c.name;
    EXPECT_EQ(m->property, c.property) << c.name;
    // The pointers are compared, so both lookups must lead to the same table entry and not merely
    // to equal ones.
    EXPECT_EQ(MemberById(c.id), m) << c.name;
  }
  // One letter short of a real name: a beginning alone must not match.
  EXPECT_EQ(MemberByName("GetBufferDat"), nullptr);
  EXPECT_EQ(MemberByName(""), nullptr);
  EXPECT_EQ(MemberById(0), nullptr);
  // Ids run from 1 to 215, so 0 and 216 are the nearest values outside. Requests that go by name
  // carry 0 as their id.
  EXPECT_EQ(MemberById(216), nullptr);
}

TEST(AutomationMembers, EveryNameIsDistinctAndPropertiesComeFirst)
{
  ASSERT_EQ(MemberTable().size(), 215u);
  for (const MemberInfo& m : MemberTable()) {
    // A name shared by two members (in any letter case) would make one unreachable by name.
    EXPECT_EQ(MemberByName(QString::fromLatin1(m.name).toUpper()), &m) << m.name;
    EXPECT_EQ(m.property, m.id <= 102) << m.name;
    // A property is declared without arguments; anything listed there would contradict its kind.
    if (m.property) {
      EXPECT_STREQ(m.args, "") << m.name;
    }
  }
}

TEST(AutomationValues, NumbersReadOutOfVariantsAsTheMembersReadThem)
{
  // This reading never fails: what is not a number counts as 0, even the string "12". True is -1,
  // as scripts have it. ConvertTo, tested next, does parse strings and can refuse.
  const struct {
    Value v;
    double expected;
  } cases[] = {
      {Value::MakeSingle(2.5f), 2.5}, {Value::MakeDouble(-7.25), -7.25}, {Value::MakeLong(70000), 70000},
      {Value::MakeShort(-3), -3},     {Value::MakeBool(true), -1},       {Value::MakeBool(false), 0},
      {Value::MakeByte(200), 200},    {Value::MakeString("12"), 0},      {Value{}, 0},
      {Value::MakeMissing(), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(c.v.AsNumber(), c.expected) << int(c.v.type);
}

TEST(AutomationValues, ArgumentsConvertToTheirDeclaredTypesOrAreRefused)
{
  // The letter is the declared type: h short, l long, f single, b Boolean, s string, and v takes
  // the value as it is, arrays included. An empty out means the argument is refused.
  const struct {
    char type;
    Value in;
    std::optional<Value> out;
  } cases[] = {
      {'h', Value::MakeDouble(2.0), Value::MakeShort(2)},
      {'h', Value::MakeDouble(2.5), Value::MakeShort(2)},  // half to even
      {'h', Value::MakeDouble(3.5), Value::MakeShort(4)},
      {'h', Value::MakeLong(40000), std::nullopt},  // overflow
      {'h', Value::MakeString(" 17 "), Value::MakeShort(17)},
      {'h', Value::MakeString("abc"), std::nullopt},
      {'l', Value::MakeBool(true), Value::MakeLong(-1)},
      {'f', Value::MakeString("1.5"), Value::MakeSingle(1.5f)},
      {'b', Value::MakeLong(5), Value::MakeBool(true)},
      {'b', Value::MakeString("False"), Value::MakeBool(false)},
      {'s', Value::MakeLong(7), Value::MakeString("7")},
      {'s', Value::MakeBool(true), Value::MakeString("True")},
      {'f', Value::MakeArray({}), std::nullopt},
      {'v', Value::MakeArray({Value::MakeByte(1)}), Value::MakeArray({Value::MakeByte(1)})},
  };
  for (const auto& c : cases) EXPECT_EQ(ConvertTo(c.type, c.in), c.out) << c.type << " " << int(c.in.type);
}

TEST(AutomationWire, MessagesRoundTripAndMalformedOnesAreRefused)
{
  // The arguments are picked to be awkward: text outside ASCII, a float with no exact binary form,
  // a missing argument, and an array of mixed types.
  Request request{Kind::Put,
                  0,
                  "BufferName",
                  {Value::MakeString("Größe"), Value::MakeSingle(0.1f), Value::MakeMissing(),
                   Value::MakeArray({Value::MakeShort(-1), Value::MakeDouble(1e300), Value::MakeBool(true)})}};
  const QByteArray body = EncodeRequest(request);
  std::optional<Request> back = DecodeRequest(body);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->kind, Kind::Put);
  EXPECT_EQ(back->name, "BufferName");
  EXPECT_EQ(back->args, request.args);

  Reply reply{kTypeMismatch, "no", Value::MakeLong(-3), {Value{}, Value::MakeArray({Value::MakeByte(9)})}};
  std::optional<Reply> replyBack = DecodeReply(EncodeReply(reply));
  ASSERT_TRUE(replyBack);
  EXPECT_EQ(replyBack->status, kTypeMismatch);
  EXPECT_EQ(replyBack->result, reply.result);
  EXPECT_EQ(replyBack->args, reply.args);

  // Every cut of a valid message is refused, as is trailing garbage.
  for (qsizetype n = 0; n < body.size(); ++n) EXPECT_FALSE(DecodeRequest(body.left(n))) << n;
  EXPECT_FALSE(DecodeRequest(body + 'x'));

  // An array may not hold arrays, and a count larger than the message is a lie.
  Request nested{Kind::Call, 0, "x", {Value::MakeArray({Value::MakeArray({})})}};
  EXPECT_FALSE(DecodeRequest(EncodeRequest(nested)));
  QByteArray liar = EncodeRequest({Kind::Call, 0, "x", {Value::MakeArray({Value::MakeByte(1)})}});
  liar[liar.size() - 6] = char(0xff);  // the array count's low byte: 255 elements announced
  EXPECT_FALSE(DecodeRequest(liar));

  // One whole frame is followed by one cut short: "ab" takes a 4-byte length and 2 bytes of body,
  // and only 5 of these 6 bytes are there.
  QByteArray pending = Frame(body) + Frame("ab").left(5);
  // Starts as true, so that the check below proves TakeFrame clears the flag on success.
  bool tooLarge = true;
  EXPECT_EQ(TakeFrame(pending, &tooLarge), body);
  EXPECT_FALSE(tooLarge);
  EXPECT_FALSE(TakeFrame(pending, &tooLarge));  // the second is incomplete
  // The length bytes, lowest first, announce 0x7fffffff bytes. The frame must be refused on its
  // length alone, without waiting for a body. The flag tells this apart from a frame that is only
  // incomplete.
  QByteArray huge("\xff\xff\xff\x7f", 4);
  EXPECT_FALSE(TakeFrame(huge, &tooLarge));
  EXPECT_TRUE(tooLarge);
}

TEST(AutomationEndpoint, FolderIsPrivateToTheUserAndSocketIsOwnerOnly)
{
  quorra_test::EnsureCoreApp();
  QTemporaryDir runtime;
  qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
  const QString folder = PrivateEndpointFolder();
  ASSERT_FALSE(folder.isEmpty());
  EXPECT_TRUE(folder.startsWith(runtime.path()));
  struct stat st {};
  ASSERT_EQ(stat(folder.toLocal8Bit().constData(), &st), 0);
  // Only the permission bits are compared: everything for the owner, nothing for group and others.
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // A folder left open to others is narrowed again.
  chmod(folder.toLocal8Bit().constData(), 0777);
  EXPECT_EQ(PrivateEndpointFolder(), folder);
  ASSERT_EQ(stat(folder.toLocal8Bit().constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  AutomationServer server;
  const QString endpoint = AutomationEndpointPath("endpoint-test");
  EXPECT_EQ(QFileInfo(endpoint).absolutePath(), folder);
  ASSERT_TRUE(server.Listen(endpoint));
  ASSERT_EQ(stat(endpoint.toLocal8Bit().constData(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  // The socket has its own mode in addition to the folder's: reading and writing for the owner
  // only.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // A second program does not take over an endpoint that answers.
  AutomationServer second;
  EXPECT_FALSE(second.Listen(endpoint));
  server.Close();

  // A link planted where the folder belongs is never used.
  QTemporaryDir other;
  // The real folder has to go first, since the link takes its exact name.
  ASSERT_TRUE(QDir(folder).removeRecursively());
  ASSERT_TRUE(QFile::link(other.path(), folder));
  // An empty string is how both functions refuse, so callers must check for it before they listen.
  EXPECT_TRUE(PrivateEndpointFolder().isEmpty());
  EXPECT_TRUE(AutomationEndpointPath("x").isEmpty());
  // Removes the link itself; the folder it points to is left for its QTemporaryDir to delete.
  QFile::remove(folder);
  qunsetenv("XDG_RUNTIME_DIR");
}

TEST(AutomationMembers, HandlersMatchTheKindOfTheirMember)
{
  // A getter registered for a method (or a call for a property) could never be reached.
  for (const MemberInfo& m : MemberTable()) {
    const MemberHandler* h = HandlerOf(m.id);
    // A member may be in the table without a handler; that is not an error here.
    if (!h) continue;
    EXPECT_EQ(h->id, m.id);
    // A property needs a getter, while its setter is optional and not checked, which allows
    // read-only properties. A method may have neither.
    if (m.property)
      EXPECT_TRUE(h->call == nullptr && h->get != nullptr) << m.name;
    else
      EXPECT_TRUE(h->call != nullptr && h->get == nullptr && h->put == nullptr) << m.name;
  }
}
