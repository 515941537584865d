#include <cstring>
#include <deque>
#include <functional>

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

// The controller library as far as the text commands go: every command is recorded, and each
// command brings the next scripted answer, which process_io hands out once.
struct AnsweringLibrary {
  static inline std::vector<std::string> asked;
  static inline std::deque<TControllerResponse> scripted;
  static inline std::deque<TControllerResponse> due;
  static inline TControllerResponse current;
  static void Send(const char* text)
  {
    asked.emplace_back(text);
    if (!scripted.empty()) {
      due.push_back(scripted.front());
      scripted.pop_front();
    }
  }
  static TControllerResponse* ProcessIo()
  {
    current = TControllerResponse{};
    if (!due.empty()) {
      current = due.front();
      due.pop_front();
    }
    return &current;
  }
};

// An answer as the library's reply carries it: kind, the count the controller reported and as
// many of the 32-bit words as the reply holds.
TControllerResponse Answer(int32_t kind, int32_t count, const std::vector<uint32_t>& words)
{
  TControllerResponse r{};
  r.type = rcCustomAnswer;
  r.customKind = kind;
  r.customLength = count;
  std::memcpy(r.customText, words.data(), std::min(sizeof r.customText, 4 * words.size()));
  return r;
}

// The program's own controller with the library's text command and reply entries answering
// from a script; the library's entries are back afterwards.
class DspAnswers : public ControllerMembers {
 protected:
  void SetUp() override
  {
    ControllerMembers::SetUp();
    g_controller = &g_libController;
    keptSend = g_libController.Binding().EntryAt(kAcqSendDspCommand);
    keptProcessIo = g_libController.Binding().EntryAt(kProcessIo);
    g_libController.Binding().SetEntry(kAcqSendDspCommand, reinterpret_cast<void*>(&AnsweringLibrary::Send));
    g_libController.Binding().SetEntry(kProcessIo, reinterpret_cast<void*>(&AnsweringLibrary::ProcessIo));
    AnsweringLibrary::asked.clear();
    AnsweringLibrary::scripted.clear();
    AnsweringLibrary::due.clear();
    g_libController.ClearDspAnswer();
  }
  void TearDown() override
  {
    g_libController.ClearDspAnswer();
    g_libController.Binding().SetEntry(kAcqSendDspCommand, keptSend);
    g_libController.Binding().SetEntry(kProcessIo, keptProcessIo);
    ControllerMembers::TearDown();
  }
  // The script sends a command; the worker's next turn takes the answer.
  void Ask(const char* text)
  {
    std::vector<Value> args{Value::MakeString(text)};
    ASSERT_EQ(Call("SendDSPCommand", args).result, Value::MakeShort(0));
    g_libController.ProcessReplies();
  }
  // GetDSPData into a script array with the given upper bound.
  std::pair<Value, std::vector<Value>> Read(int upperBound)
  {
    std::vector<Value> args{Value::MakeArray(std::vector<Value>(size_t(upperBound) + 1))};
    const Value result = Call("GetDSPData", args).result;
    return {result, args[0].array};
  }
  void* keptSend = nullptr;
  void* keptProcessIo = nullptr;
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
      {0, 0, 5, 105.0f, 210.0f, true},     // half scale: 1023 in the high half
      {4, 103, 1, -128.0f, 256.0f, true},  // the last entry: -1023.5 truncates to -1023
      {5, 0, 1, 1.0f, 210.0f, false},      // no sixth segment
      {0, -1, 1, 1.0f, 210.0f, false},     // a negative index would write before the table
      {0, 104, 1, 1.0f, 210.0f, false},   {0, 0, 1, 1.0f, 0.0f, false},  // no device maximum: no scale
      {0, 0, 1, 100.0f, 1.0f, false},                                    // 204700 does not fit 16 bits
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

TEST_F(DspAnswers, ACutAnswerIsReportedAndAShortArrayKeepsTheAnswerForTheNextRead)
{
  // 32-bit answers: element i is 1000 x i - 7; the reply holds 120 words.
  std::vector<uint32_t> longs(120);
  for (size_t i = 0; i < longs.size(); ++i) longs[i] = uint32_t(int32_t(1000 * i) - 7);
  // 16-bit answers: two elements a word, low half first; element i is 3 x i - 200.
  std::vector<uint32_t> shorts(120);
  for (size_t i = 0; i < shorts.size(); ++i)
    shorts[i] = uint16_t(int16_t(3 * (2 * i) - 200)) | uint32_t(uint16_t(int16_t(3 * (2 * i + 1) - 200))) << 16;
  const auto longAt = [](int i) { return Value::MakeLong(1000 * i - 7); };
  const auto shortAt = [](int i) { return Value::MakeShort(int16_t(3 * i - 200)); };

  const struct {
    const char* what;
    TControllerResponse answer;
    int length;                    // DSPDataLength after the answer came
    std::vector<int> upperBounds;  // the script's arrays, one read each
    std::vector<int16_t> results;
    std::vector<int> copied;  // elements that hold the answer after each read
    std::function<Value(int)> element;
  } cases[] = {
      // 600 reported, 120 carried: the script gets the 120 and learns that the rest is missing.
      {"kind 3, 600 reported", Answer(3, 600, longs), 120, {600}, {-20}, {120}, longAt},
      // The array is read first; the answer stays new until an array takes all that was kept.
      {"kind 3, 600 reported, short array", Answer(3, 600, longs), 120, {50, 200}, {-22, -20}, {50, 120}, longAt},
      {"kind 2, 1000 reported", Answer(2, 1000, shorts), 240, {800}, {-20}, {240}, shortAt},
      {"kind 2, whole, short array", Answer(2, 240, shorts), 240, {100, 240}, {-22, 0}, {100, 240}, shortAt},
      {"kind 3, whole", Answer(3, 120, longs), 120, {120}, {0}, {120}, longAt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    AnsweringLibrary::asked.clear();
    AnsweringLibrary::scripted = {c.answer};
    Ask("DSP query");
    EXPECT_EQ(AnsweringLibrary::asked, std::vector<std::string>{"DSP query"});
    EXPECT_EQ(Get("DSPDataLength").result, Value::MakeLong(c.length));
    for (size_t r = 0; r < c.upperBounds.size(); ++r) {
      EXPECT_EQ(Get("NewDSPData").result, Value::MakeBool(true)) << "read " << r;
      const auto [result, array] = Read(c.upperBounds[r]);
      EXPECT_EQ(result, Value::MakeShort(c.results[r])) << "read " << r;
      for (int i = 0; i < c.copied[r]; ++i)
        ASSERT_EQ(array[size_t(i)], c.element(i)) << "read " << r << " element " << i;
      for (size_t i = size_t(c.copied[r]); i < array.size(); ++i)
        ASSERT_EQ(array[i], Value{}) << "read " << r << " element " << i << " is left alone";
    }
    EXPECT_EQ(Get("NewDSPData").result, Value::MakeBool(false)) << "the last read takes the answer";
    EXPECT_EQ(Read(10).first, Value::MakeShort(-1)) << "nothing new to read";
  }
}

TEST_F(DspAnswers, TextAnswersAndAnAnswerLostBeforeTheReadAreTold)
{
  std::vector<uint32_t> text(2);
  std::memcpy(text.data(), "DSP OK!\n", 8);
  std::vector<uint32_t> late(1);
  std::memcpy(late.data(), "LATE", 4);
  AnsweringLibrary::scripted = {Answer(8, 8, text), Answer(8, 4, late)};
  Ask("first");
  std::vector<Value> args{Value{}};
  EXPECT_EQ(Call("GetDSPData", args).result, Value::MakeShort(0));
  EXPECT_EQ(args[0], Value::MakeString("DSP OK!\n"));

  // Two answers before a read: the first is kept, and the read says that one was lost.
  AnsweringLibrary::scripted = {Answer(8, 8, text), Answer(8, 4, late)};
  Ask("second");
  Ask("third");
  EXPECT_EQ(AnsweringLibrary::asked, (std::vector<std::string>{"first", "second", "third"}));
  args = {Value{}};
  EXPECT_EQ(Call("GetDSPData", args).result, Value::MakeShort(-21));
  EXPECT_EQ(args[0], Value::MakeString("DSP OK!\n"));
}
