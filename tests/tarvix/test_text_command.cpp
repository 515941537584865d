// acq_send_DSP_command: the wire words each text sends, the answer the next process_io returns, and
// the refusals that keep a bad value or a zero sensitivity from reaching the controller.
#include <cmath>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "acquisition.h"
#include "fake_transport.h"

namespace {

using Words = std::vector<int32_t>;

// The library's own connection on a fake link, with fresh globals and no answer waiting.
class TextCommandLink {
 public:
  // Each fixture starts from reset globals because gTarvix and gTarvixCmd outlive a test. State a
  // test needs beforehand, such as a sensitivity, has to be set after construction or this reset
  // wipes it.
  TextCommandLink()
  {
    ResetAcquisitionGlobals();
    QueueCustomString("");
    // The connection owns the FakeTransport, while the fixture keeps a share of the FakeLink so a
    // test can still read the written words.
    gTarvixCmd.OpenTransport(ctDemo, std::make_unique<FakeTransport>(link));
  }
  // Closes and resets again so that neither a connection nor a changed global reaches the next
  // test. The body runs before the link member lets go of its share.
  ~TextCommandLink()
  {
    gTarvixCmd.Close();
    QueueCustomString("");
    ResetAcquisitionGlobals();
  }
  // The text of the queued answer, or "(none)" when process_io returns no answer.
  static std::string Answer()
  {
    // Polling takes the answer: a second call after one text gives "(none)".
    const TControllerResponse* r = ProcessIo();
    if (r->type != 160) return "(none)";
    // strnlen stops at the end of customText, so a text that fills the array without a closing
    // zero is not read past its end.
    return std::string(r->customText, strnlen(r->customText, sizeof r->customText));
  }
  // Initialized before the constructor body runs, which already hands it to the transport.
  std::shared_ptr<FakeLink> link = std::make_shared<FakeLink>();
};

// Builds the two header lines that precede the parameter lines. With module "5" and version "0.10"
// the header is 10 + 14 = 24 characters, which the length test relies on.
std::string Text(const char* module, const char* version, const std::string& lines = "")
{
  return std::string("Module\t") + module + "\r\nVersion\t" + version + "\r\n" + lines;
}

// One row: the text to send, the exact words expected on the link (empty when nothing may be sent)
// and the expected answer.
struct TextCase {
  const char* name;
  std::string text;
  Words words;
  std::string answer;
  // Rows that need no preparation leave this out. The default has to be callable, since the test
  // always calls it and an empty std::function would throw.
  std::function<void()> before = [] {};
};

class TextCommands : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextCommands, SendsWordsAndAnswers)
{
  const TextCase& c = GetParam();
  TextCommandLink link;
  // Runs after the fixture has reset the globals and before the text is sent, so the row's
  // settings are the ones the command sees.
  c.before();
  gTarvix.acq_send_DSP_command(c.text.c_str());
  EXPECT_EQ(link.link->TakeWritten(), c.words);
  EXPECT_EQ(TextCommandLink::Answer(), c.answer);
  // One answer per text.
  EXPECT_EQ(TextCommandLink::Answer(), "(none)");
}

// Has to stay above kTextCases: both are built at startup in order of declaration, and a row there
// copies this string.
const std::string kModuleList =
    "Supported Modules\nModule 3 Version 0.20 - Custom Spectroscopy\nModule 4 Version 0.30 - Custom Scanning\n"
    "Module 5 Version 0.10 - Custom DAC\n";

// Expected words show the conversions. DAC volts are divided by 10, so 5 becomes 0.5. Segment and
// scan buffer ids count from 1 in the text and from 0 on the wire, so 30 is sent as 29. Integer
// fields drop the fraction towards zero: 3.9 gives 3 and -4.7 gives -4. Plot switches do the same
// before testing for non-zero, so 0.9 is off and -1.5 is on. In the last row, setpoint 4 with
// sensitivity 2 gives 4 / (2 x 10) = 0.2, sent once for each line.
const TextCase kTextCases[] = {
    // Structure.
    {"BadModuleKey", "Modul\t5\r\nVersion\t0.10\r\n3\t5\r\n", {}, "Bad command structure"},
    {"EndsBeforeVersion", "Module\t5\r\n", {}, "Bad command structure"},
    {"VersionKeyMisspelt", "Module\t5\r\nversion\t0.10\r\n", {}, "Bad command structure"},
    {"HeaderWithoutLineFeed", "Module\t5\rVersion\t0.10\r\n", {}, "Bad command structure"},
    {"ModuleOneIsSilent", Text("1", "9.99", "3\t5\r\n"), {}, "(none)"},
    {"ModuleTwoListsModules", Text("2", "anything", "3\t5\r\n"), {}, kModuleList},
    {"UnknownModule", Text("7", "0.10"), {}, "Unknown module"},
    {"ModuleNotANumber", Text("five", "0.10"), {}, "Unknown module"},
    {"WrongVersion", Text("3", "0.21", "1000\t1\r\n"), {}, "Wrong version"},
    {"NoParameterLines", Text("3", "0.20"), {}, "OK"},
    // Module 5: volts to the DAC's -1 .. 1.
    {"Dac", Text("5", "0.10", "3\t5\r\n"), {1536, 3, W(0.5f)}, "OK"},
    {"DacIdAboveTen", Text("5", "0.10", "11\t5\r\n"), {}, "Unknown Parameter"},
    {"DacBeyondTenVolts", Text("5", "0.10", "3\t12\r\n"), {}, "Unknown Parameter"},
    {"DacNaN", Text("5", "0.10", "3\tnan\r\n"), {}, "Unknown Parameter"},
    {"DacNotANumber", Text("5", "0.10", "3\tfive\r\n"), {}, "Unknown Parameter"},
    {"DacLineWithoutLineFeed", Text("5", "0.10", "3\t5\r"), {}, "Unknown Parameter"},
    {"DacLinesBeforeFailureStaySent",
     Text("5", "0.10", "3\t5\r\n4\t-10\r\n2\t11\r\n"),
     {1536, 3, W(0.5f), 1536, 4, W(-1.0f)},
     "Unknown Parameter"},
    // Module 3: custom spectroscopy.
    {"Segment",
     Text("3", "0.20", "2\t1.9\t1.5\t0.25\t3.9\t-4.7\t0\r\n"),
     {162, 1, 1, W(1.5f), W(0.25f), 3, -4, 0},
     "OK"},
    {"SegmentAfterZSweep",
     Text("3", "0.20", "1\t1\t107.5\t2\t0\t0\t0\r\n"),
     {162, 0, 1, W(0.5f), W(2.0f), 0, 0, 0},
     "OK",
     [] { gSpectroscopyZ = 1; }},
    {"SegmentAfterClosedLoopZSweep",
     Text("3", "0.20", "1\t1\t20\t2\t0\t0\t0\r\n"),
     {162, 0, 1, W(1.0f), W(2.0f), 0, 0, 0},
     "OK",
     [] {
       // With these settings a sweep value of 20 is sent as 1.0, while the row above, without
       // closed loop, sends 107.5 as 0.5: the scaling depends on the globals.
       gSpectroscopyZ = 1;
       gZCLForceDistance = 1;
       gZSensitivity = 2.0f;
       gZSensorSensitivity = 4.0f;
     }},
    {"SegmentMissingValue", Text("3", "0.20", "1\t1\t2\t3\t4\t5\r\n"), {}, "Unknown Parameter"},
    {"SegmentIdEleven", Text("3", "0.20", "11\t1\t2\t3\t4\t5\t6\r\n"), {}, "Unknown Parameter"},
    {"StartOnlyOnExactlyOne", Text("3", "0.20", "1000\t0.5\r\n1000\t1\r\n"), {161, 1000, 1}, "OK"},
    {"PlotSwitchesAndFloats",
     Text("3", "0.20", "1003\t0.9\r\n1006\t-1.5\r\n1002\t0.75\r\n"),
     {161, 1003, 0, 161, 1006, 1, 161, 1002, W(0.75f)},
     "OK"},
    {"PlotIdOutsideTable", Text("3", "0.20", "1010\t1\r\n"), {}, "Unknown Parameter"},
    // Module 4: custom scanning.
    {"ScanBuffers", Text("4", "0.30", "1\t1\r\n30\t0.5\r\n"), {164, 0, 1, 164, 29, 0}, "OK"},
    {"ScanParameters",
     Text("4", "0.30", "1000\t2\r\n2001\t3\r\n1007\t3.9\r\n1009\t0.125\r\n"),
     {163, 2001, 1, 163, 1007, 3, 163, 1009, W(0.125f)},
     "OK"},
    {"ScanIdOutsideTable", Text("4", "0.30", "31\t1\r\n"), {}, "Unknown Parameter"},
    // Module 6: position sensors and the Z closed loop.
    {"SensorServoNegated", Text("6", "0.10", "1\t2\r\n2\t-0.5\r\n"), {768, 8, W(-2.0f), 768, 9, W(0.5f)}, "OK"},
    {"SensorScanParameters",
     Text("6", "0.10", "20\t3\r\n22\t5\r\n31\t4\r\n33\t2\r\n40\t1\r\n"),
     {513, 5, W(3.0f), 513, 9, W(0.5f), 513, 8, W(4.0f), 513, 12, W(0.2f), 513, 25, 1},
     "OK"},
    {"SensorCalibration",
     Text("6", "0.10", "10\t2\r\n11\t5\r\n"),
     {1793, 1, W(0.0f), W(2.0f), 1793, 1, W(0.5f), W(2.0f)},
     "OK"},
    {"ClosedLoopOn", Text("6", "0.10", "5\t1\r\n"), {768, 20, 1, 768, 25, 1}, "OK"},
    {"ClosedLoopOffKeepsSensorAsTopo",
     Text("6", "0.10", "5\t0\r\n"),
     {768, 20, 1, 768, 25, 0},
     "OK",
     [] { gZSensorAsTopo.store(1); }},
    {"SensorIdSeven", Text("6", "0.10", "7\t1\r\n"), {}, "Unknown Parameter"},
    {"ZeroSensorSensitivityRefused", Text("6", "0.10", "12\t0\r\n"), {}, "Unknown Parameter"},
    {"ZeroZSensitivityRefused", Text("6", "0.10", "13\t0\r\n"), {}, "Unknown Parameter"},
    {"SensorSensitivitySendsSetpoint",
     Text("6", "0.10", "3\t4\r\n12\t2\r\n"),
     {768, 11, W(0.2f), 768, 11, W(0.2f)},
     "OK",
     [] { gZSensorSensitivity = 2e-9f; }},
};

// The row name becomes part of the test name, so it must be unique and hold only letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Table, TextCommands, ::testing::ValuesIn(kTextCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TextCommandLimits, AtMost120CharactersAreRead)
{
  // 24 header characters and twelve 8-character lines: exactly 120.
  std::string lines;
  for (int i = 0; i < 12; ++i) lines += "3\t5.00\r\n";
  const std::string exact = Text("5", "0.10", lines);
  ASSERT_EQ(exact.size(), 120u);
  {
    // The inner scope closes this connection before the next fixture opens its own, as both use
    // the one gTarvixCmd.
    TextCommandLink link;
    gTarvix.acq_send_DSP_command(exact.c_str());
    // Twelve DAC lines of three words each.
    EXPECT_EQ(link.link->TakeWritten().size(), 36u);
    EXPECT_EQ(TextCommandLink::Answer(), "OK");
  }
  TextCommandLink link;
  // Keeps the header and eleven lines (24 + 88 = 112) and adds a line of 9 characters, one more
  // than the limit. The text is then dropped whole: not even its first eleven lines are sent, and
  // no answer is queued.
  const std::string over = exact.substr(0, 112) + "3\t5.000\r\n";
  ASSERT_EQ(over.size(), 121u);
  gTarvix.acq_send_DSP_command(over.c_str());
  EXPECT_TRUE(link.link->TakeWritten().empty());
  EXPECT_EQ(TextCommandLink::Answer(), "(none)");
}

TEST(TextCommandLimits, AnswerIsReply160ThroughTheExport)
{
  TextCommandLink link;
  gTarvix.acq_send_DSP_command(Text("5", "0.10", "3\t5\r\n").c_str());
  const TControllerResponse* r = ProcessIo();
  EXPECT_EQ(r->status, 0);
  EXPECT_EQ(r->type, 160);
  // "OK" is counted with two zero bytes after it, so the length is 4 and not 2.
  EXPECT_EQ(r->customLength, 4);
  // The explicit length keeps the zeros in the comparison; without it the expected string would
  // end after "OK".
  EXPECT_EQ(std::string(r->customText, 4), std::string("OK\0\0", 4));
}

TEST(TextCommandState, SensorSettingsKeepTheirValues)
{
  TextCommandLink link;
  // The ratio divides by gZSensitivity x gZVoltageMax, so both get known non-zero values first.
  gZVoltageMax = 100.0f;
  gZSensitivity = 2e-10f;
  gTarvix.acq_send_DSP_command(Text("6", "0.10", "12\t5\r\n13\t4\r\n41\t1\r\n6\t1\r\n1001\t1\r\n").c_str());
  // 1001 is not a module 6 id: the lines before it are kept.
  EXPECT_EQ(TextCommandLink::Answer(), "Unknown Parameter");
  EXPECT_FLOAT_EQ(gZSensorSensitivity, 5e-9f);
  EXPECT_FLOAT_EQ(gZSensitivity, 4e-10f);
  // 10 x 5e-9 / (4e-10 x 100)
  EXPECT_FLOAT_EQ(gTopographyRatio.load(), 1.25f);
  EXPECT_EQ(gImageXYSensors, 1);
  EXPECT_EQ(gZCLForceDistance, 1);

  // A refused zero leaves the sensitivities and the ratio as they were.
  gTarvix.acq_send_DSP_command(Text("6", "0.10", "12\t0\r\n").c_str());
  gTarvix.acq_send_DSP_command(Text("6", "0.10", "13\t0\r\n").c_str());
  EXPECT_FLOAT_EQ(gZSensorSensitivity, 5e-9f);
  EXPECT_FLOAT_EQ(gZSensitivity, 4e-10f);
  EXPECT_FLOAT_EQ(gTopographyRatio.load(), 1.25f);

  // The value acts as a switch: 2 is stored and sent as 1, and 0.5 as 0.
  gTarvix.acq_send_DSP_command(Text("3", "0.20", "1001\t2\r\n").c_str());
  EXPECT_EQ(gCustomSpectroscopy, 1);
  gTarvix.acq_send_DSP_command(Text("3", "0.20", "1001\t0.5\r\n").c_str());
  EXPECT_EQ(gCustomSpectroscopy, 0);
  // Collects the words of all five texts. Only the accepted sensor sensitivity, with its setpoint
  // still 0, and the two 1001 lines wrote anything; the refused zeros left no words.
  EXPECT_EQ(link.link->TakeWritten(), (Words{768, 11, W(0.0f), 161, 1001, 1, 161, 1001, 0}));
}

}  // namespace
