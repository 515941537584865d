// The acquisition mapping: the wire words each export sends through the library's own command
// layer, the calibration values it keeps, and the refusals that keep NaN words off the wire.
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include <gtest/gtest.h>

#include "acquisition.h"
#include "fake_transport.h"

namespace {

using Words = std::vector<int32_t>;

// Connects the library's global command layer to a fake link for the length of one test and resets
// the acquisition globals before and after it. The exports work through those globals and
// gTarvixCmd, so a test must create its Mapping before the first export call, and two Mappings
// alive at once would share one command layer.
class Mapping {
 public:
  // The initialiser of `link` has already run when this body starts, although the member is
  // declared further down. The test and the transport share the link, so the captured words can
  // still be read after gTarvixCmd has taken ownership of the transport.
  Mapping()
  {
    // The expected words rest on the starting scale factors, for instance 5.0 becoming 0.5 for
    // letter 'd', so values set by an earlier test must not carry over.
    ResetAcquisitionGlobals();
    gTarvixCmd.OpenTransport(ctDemo, std::make_unique<FakeTransport>(link));
  }
  // Being a destructor, it also runs when a failed ASSERT leaves the test body early.
  ~Mapping()
  {
    // Has to go out while the transport is still open. Cases such as ScanStart leave the shared
    // command layer with a running scan, which is ended here before the link is closed.
    gTarvixCmd.Scan(scStop);
    gTarvixCmd.Close();
    ResetAcquisitionGlobals();
  }
  std::shared_ptr<FakeLink> link = std::make_shared<FakeLink>();
};

// One export call with the return value and the exact wire words it must give. The call is stored
// and not made, because the table is built at namespace scope, before a Mapping has opened a
// transport.
struct ExportCase {
  const char* name;
  std::function<int32_t()> call;
  int32_t result;
  // Float words are given as bit patterns through W, so the comparison is exact. An empty list
  // means that the call must send nothing.
  Words words;
};

class ExportWords : public ::testing::TestWithParam<ExportCase> {};

TEST_P(ExportWords, SendsExactWords)
{
  const ExportCase& c = GetParam();
  // Must stand before the call below: the stored lambdas reach the wire through gTarvixCmd, which
  // this object connects.
  Mapping mapping;
  EXPECT_EQ(c.call(), c.result);
  // The words are taken right after the call without waiting, so an export has to have written
  // them by the time it returns.
  EXPECT_EQ(mapping.link->TakeWritten(), c.words);
}

// Lets exports without a return value share the table with those that have one. The 0 is supplied
// here, so for such a case only the words say whether the export sent or refused its command.
int32_t None(const std::function<void()>& f)
{
  f();
  return 0;
}

// Zeroes the record first, then fills the fields the cases vary. The duration is fixed at 40,
// which shows up unscaled as the third word of each pulse command.
TPulseTipDefinition PulseDef(float amplitude, float level, TOutputID output, uint8_t useLevel)
{
  TPulseTipDefinition d{};
  d.amplitude = amplitude;
  d.duration = 40;
  d.level = level;
  d.output = output;
  d.useLevel = useLevel;
  return d;
}

const ExportCase kExportCases[] = {
    {"Switch1", [] { return None([] { gTarvix.acq_def_bool_single_par(1, 3); }); }, 0, {513, 20, 1}},
    {"Switch2", [] { return None([] { gTarvix.acq_def_bool_single_par(2, 0); }); }, 0, {513, 22, 0}},
    {"Switch3", [] { return None([] { gTarvix.acq_def_bool_single_par(3, 1); }); }, 0, {513, 21, 1}},
    {"Switch5", [] { return None([] { gTarvix.acq_def_bool_single_par(5, 6); }); }, 0, {513, 24, 6}},
    {"Switch6Index0", [] { return None([] { gTarvix.acq_def_bool_single_par(6, 0); }); }, 0, {768, 30, 0}},
    {"Switch6Index3", [] { return None([] { gTarvix.acq_def_bool_single_par(6, 3); }); }, 0, {768, 30, 3}},
    {"Switch6Index4", [] { return None([] { gTarvix.acq_def_bool_single_par(6, 4); }); }, 0, {768, 30, 4}},
    {"Switch6Gain12", [] { return None([] { gTarvix.acq_def_bool_single_par(6, 12); }); }, 0, {768, 30, 3}},
    {"Switch6Gain16", [] { return None([] { gTarvix.acq_def_bool_single_par(6, 16); }); }, 0, {768, 30, 4}},
    {"Switch10", [] { return None([] { gTarvix.acq_def_bool_single_par(10, 1); }); }, 0, {513, 23, 1}},
    {"Switch19Value2",
     [] { return None([] { gTarvix.acq_def_bool_single_par(19, 2); }); },
     0,
     {1538, 1, 0, 1538, 3, 0, 1538, 2, 1, 1538, 4, 1}},
    {"Switch19Value1",
     [] { return None([] { gTarvix.acq_def_bool_single_par(19, 1); }); },
     0,
     {1538, 1, 1, 1538, 3, 1, 1538, 2, 0, 1538, 4, 0}},
    {"Switch32", [] { return None([] { gTarvix.acq_def_bool_single_par(32, 1); }); }, 0, {1538, 5, 1}},
    {"Switch4", [] { return None([] { gTarvix.acq_def_bool_single_par(4, 1); }); }, 0, {}},
    {"Switch8", [] { return None([] { gTarvix.acq_def_bool_single_par(8, 0); }); }, 0, {768, 21, 1, 768, 22, 0}},
    {"LetterZ", [] { return gTarvix.acq_def_single_par_float('Z', 2.0f); }, 0, {768, 6, W(2.0f)}},
    {"LetterD", [] { return gTarvix.acq_def_single_par_float('d', 5.0f); }, 0, {1536, 1, W(0.5f)}},
    {"LetterT", [] { return gTarvix.acq_def_single_par_float('t', -10.0f); }, 0, {1536, 1, W(-1.0f)}},
    {"LetterDTooHigh", [] { return gTarvix.acq_def_single_par_float('d', 10.5f); }, -4, {}},
    {"LetterF", [] { return gTarvix.acq_def_single_par_float('f', 100.0f); }, 0, {768, 0, W(100.0f)}},
    {"LetterG", [] { return gTarvix.acq_def_single_par_float('g', 50.0f); }, 0, {768, 2, W(0.5f)}},
    {"LetterGTooHigh", [] { return gTarvix.acq_def_single_par_float('g', 101.0f); }, -4, {}},
    {"LetterN", [] { return gTarvix.acq_def_single_par_float('n', 3.0f); }, 0, {513, 0, W(1.5f)}},
    {"LetterP", [] { return gTarvix.acq_def_single_par_float('p', 25.0f); }, 0, {768, 3, W(0.25f)}},
    {"LetterR", [] { return gTarvix.acq_def_single_par_float('r', 0.0f); }, 0, {514, W(0.0f), W(1.0f)}},
    {"LetterS", [] { return gTarvix.acq_def_single_par_float('s', 0.75f); }, 0, {768, 5, W(0.75f)}},
    {"LetterZOffset", [] { return gTarvix.acq_def_single_par_float('z', -3.0f); }, 0, {768, 1, W(-3.0f)}},
    {"LetterUnknown", [] { return gTarvix.acq_def_single_par_float('q', 1.0f); }, 0, {}},
    {"IntParameter", [] { return None([] { gTarvix.acq_def_single_par_int('A', 7); }); }, 0, {}},
    {"ScanStart",
     [] { return gTarvix.acq_def_scan(scStart, 5.0f, 10.0f); },
     0,
     {513, 1, W(0.05f), 513, 2, W(0.1f), 512, 1}},
    {"ScanBadCommand", [] { return gTarvix.acq_def_scan(7, 1.0f, 11.0f); }, -2, {513, 1, W(0.01f)}},
    {"ScanArea",
     [] { return None([] { gTarvix.acq_def_new_scan_area(1.0f, -2.0f, 3.5f, 4.0f); }); },
     0,
     {31, W(1.0f), W(-2.0f), W(3.5f), W(4.0f)}},
    {"ScanAreaNaN",
     [] {
       // One NaN among four coordinates must hold back the whole command, the three finite ones
       // included. The wrapper returns 0 either way, so the empty word list is what proves the
       // refusal.
       return None([] { gTarvix.acq_def_new_scan_area(1.0f, std::numeric_limits<float>::quiet_NaN(), 3.5f, 4.0f); });
     },
     0,
     {}},
    {"CalibrateOutput",
     [] { return None([] { gTarvix.acq_calibrate(103, 5.0f, 1.0f); }); },
     0,
     {1792, 4, W(0.5f), W(1.0f)}},
    {"CalibrateOutput102",
     [] { return None([] { gTarvix.acq_calibrate(102, -1.0f, 2.0f); }); },
     0,
     {1792, 3, W(static_cast<float>(-1.0f * 0.1)), W(2.0f)}},
    {"CalibrateOutput105",
     [] { return None([] { gTarvix.acq_calibrate(105, 0.0f, 1.0f); }); },
     0,
     {1792, 6, W(0.0f), W(1.0f)}},
    {"Calibrate100", [] { return None([] { gTarvix.acq_calibrate(100, 5.0f, 1.0f); }); }, 0, {}},
    {"Calibrate101", [] { return None([] { gTarvix.acq_calibrate(101, 5.0f, 1.0f); }); }, 0, {}},
    {"Calibrate106", [] { return None([] { gTarvix.acq_calibrate(106, 5.0f, 1.0f); }); }, 0, {}},
    {"CalibrateInputSelector1",
     [] { return None([] { gTarvix.acq_calibrate('1', 2.0f, 3.0f); }); },
     0,
     {1793, 2, W(static_cast<float>(2.0f * 0.1)), W(3.0f)}},
    {"CalibrateInputSelector6",
     [] { return None([] { gTarvix.acq_calibrate('6', 0.0f, 1.0f); }); },
     0,
     {1793, 6, W(0.0f), W(1.0f)}},
    {"CalibrateInput16",
     [] { return None([] { gTarvix.acq_calibrate(16, 0.0f, 1.0f); }); },
     0,
     {1793, 7, W(0.0f), W(1.0f)}},
    {"CalibrateInput25",
     [] { return None([] { gTarvix.acq_calibrate(25, 0.0f, 1.0f); }); },
     0,
     {1793, 16, W(0.0f), W(1.0f)}},
    {"CalibrateInputUnknown",
     [] { return None([] { gTarvix.acq_calibrate(3, 0.0f, 1.0f); }); },
     0,
     {1793, 0, W(0.0f), W(1.0f)}},
    {"Test", [] { return None([] { gTarvix.acq_def_test('3'); }); }, 0, {21, '3'}},
    {"TestSignExtended", [] { return None([] { gTarvix.acq_def_test(static_cast<char>(-5)); }); }, 0, {21, -5}},
    {"CenterZ", [] { return None([] { gTarvix.center_z(3, -4); }); }, 0, {48, 3, -4, 0, 0, 0, 0}},
    {"SetDacFullScale", [] { return gTarvix.acq_set_dac(8, 524287.0f); }, 0, {1536, 3, W(1.0f)}},
    {"SetDacAboveFullScale", [] { return gTarvix.acq_set_dac(8, 524288.0f); }, -4, {}},
    {"SetDacOutput0", [] { return gTarvix.acq_set_dac(0, -524287.0f); }, 0, {1536, 2, W(-1.0f)}},
    {"SetDacUnknownOutput", [] { return gTarvix.acq_set_dac(4, 0.0f); }, 0, {1536, 0, W(0.0f)}},
    {"PulseWithLevel",
     [] { return gTarvix.def_pulse(PulseDef(5.0f, 0.25f, 3, 1)); },
     0,
     {1537, W(0.5f), 40, W(0.25f), 1, 1}},
    {"PulseWithoutLevel",
     [] { return gTarvix.def_pulse(PulseDef(-2.0f, 0.25f, 11, 0)); },
     0,
     {1537, W(static_cast<float>(-2.0f * 0.1)), 40, W(0.0f), 6, 0}},
    {"PulseTooHigh", [] { return gTarvix.def_pulse(PulseDef(11.0f, 0.0f, 3, 0)); }, -4, {}},
    {"Relay", [] { return None([] { gTarvix.acq_relay(1); }); }, 0, {35, 1}},
    {"ArrangeBuffers", [] { return gTarvix.acq_arrange_buffers(32); }, 0, {50, 32, 32}},
    {"PositionTip", [] { return None([] { gTarvix.acq_position_tip(100, -200, 2); }); }, 0, {33, 2, 100, -200}},
    {"DisableData", [] { return None([] { gTarvix.acq_disable_data(); }); }, 0, {257}},
    {"EnableData", [] { return None([] { gTarvix.acq_enable_data(); }); }, 0, {256}},
};

// googletest requires these names to be unique within the suite and made of letters, digits and
// underscores, so a new table row needs a name of that kind.
INSTANTIATE_TEST_SUITE_P(Exports, ExportWords, ::testing::ValuesIn(kExportCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Gives each of the fourteen floats its own value, so the expected words show which fields are
// sent and in what order. The values 5.5, 9.5, 10.5, 11.5 and 13.5 are absent: those fields do not
// go on the wire. The command code, nine floats, the move and the command letter make up the
// twelve words.
TEST(ExportRecords, ApproachSendsItsTwelveWords)
{
  Mapping mapping;
  TApproachDefinition d{};
  // The loop below relies on the record holding fourteen floats one after another from motorType
  // on. Moving a field within that run changes the expected words.
  float* f = &d.motorType;
  for (int i = 0; i < 14; ++i) f[i] = static_cast<float>(i) + 0.5f;
  d.move = 1;
  d.command = 'V';
  gTarvix.acq_def_iw(d);
  EXPECT_EQ(mapping.link->TakeWritten(),
            (Words{18, W(0.5f), W(1.5f), W(2.5f), W(3.5f), W(4.5f), W(6.5f), W(7.5f), W(8.5f), W(12.5f), 1, 'V'}));
}

// Builds a parameter record with recognisable contents: a ramp from 1 to 17 over the floats
// starting at xVToAngs0, then chosen values for the fields whose conversion is tested. The named
// fields are set after the ramp so that their values win.
TBufferParamsDefinition BufferParams()
{
  TBufferParamsDefinition d{};
  float* f = &d.xVToAngs0;
  for (int i = 1; i <= 17; ++i) f[i - 1] = static_cast<float>(i);
  d.biasOffset = 1.0f;
  d.biasGain = 1.5f;
  d.biasMaxVoltage = 4.0f;
  d.maxZVolt = 100.0f;
  d.mode = 'M';
  d.stopLevel = 0.3f;
  d.zSlopeX = 0.01f;
  d.zSlopeY = -0.02f;
  d.rampDac = 1;
  d.scopeDivision = 5;
  d.refDacOffset = 524287.0f;
  d.refDacGain = 0.9f;
  for (int i = 0; i < 5; ++i) {
    // Offsets are chosen to come out as exact eighths: for i = 0 the field holds 32767 / 8, and
    // dividing by 32767 gives 0.125. The gain in the next slot runs from 1 to 5, so each pair is
    // distinct.
    d.inputCalibration[2 * i] = 32767.0f * static_cast<float>(i + 1) / 8.0f;
    d.inputCalibration[2 * i + 1] = 1.0f + static_cast<float>(i);
  }
  return d;
}

// Checks the order as well as the values: two output calibrations, five input calibrations, then
// commands 43 and 45. The values that the library keeps for later conversions are compared at the
// end.
TEST(ExportRecords, BufferParametersCalibrateThenSendBothCommands)
{
  Mapping mapping;
  const TBufferParamsDefinition d = BufferParams();
  gTarvix.acq_send_parameter(d);
  // The bias offset is divided by the bias maximum, 1.0 / 4.0 = 0.25, and the reference offset by
  // 524287, which gives 1.0. The gains 1.5 and 0.9 pass unchanged.
  Words expected = {1792, 1, W(0.25f), W(1.5f), 1792, 2, W(1.0f), W(0.9f)};
  // Wire input number for each of the five calibration pairs. The pairs are sent in record order,
  // which is not ascending input order.
  const int32_t inputs[5] = {3, 5, 4, 6, 2};
  for (int i = 0; i < 5; ++i) {
    const Words calibration = {1793, inputs[i], W(static_cast<float>(d.inputCalibration[2 * i] / 32767.0)),
                               W(d.inputCalibration[2 * i + 1])};
    expected.insert(expected.end(), calibration.begin(), calibration.end());
  }
  // The ramp values show which fields are forwarded. The 100 is maxZVolt, while ramp values such
  // as 11, 12, 13 and 15 do not appear in the command.
  const Words commands = {43,        W(1.0f), W(2.0f),  W(3.0f),   W(4.0f),  W(5.0f),  W(6.0f),
                          W(100.0f), W(9.0f), W(10.0f), W(14.0f),  W(16.0f), W(17.0f), 45,
                          'M',       W(0.3f), W(0.01f), W(-0.02f), 1,        5};
  expected.insert(expected.end(), commands.begin(), commands.end());
  EXPECT_EQ(mapping.link->TakeWritten(), expected);
  EXPECT_EQ(gMode, 'M');
  EXPECT_FLOAT_EQ(gSampleBiasMaxVoltage, 4.0f);
  EXPECT_FLOAT_EQ(gZVoltageMax, 100.0f);
  EXPECT_FLOAT_EQ(gTopographyRatio.load(), 0.1f);
}

// Zero maxima make the conversions divide by zero, which gives NaN for 0 / 0 and infinity for
// other values. Commands with such values must be dropped one by one, while the valid ones of the
// same export are still sent.
TEST(ExportRecords, ZeroMaximaSendNoNaNWords)
{
  Mapping mapping;
  TBufferParamsDefinition d = BufferParams();
  d.biasMaxVoltage = 0.0f;
  d.biasOffset = 0.0f;  // 0 / 0
  d.maxZVolt = 0.0f;
  gTarvix.acq_send_parameter(d);
  const Words words = mapping.link->TakeWritten();
  // Fatal on purpose: the checks that follow index into the list and must not run on an empty one.
  ASSERT_FALSE(words.empty());
  // The DAC 1 calibration (offset 0 / 0) is refused; DAC 2 comes first.
  EXPECT_EQ(words[0], 1792);
  EXPECT_EQ(words[1], 2);
  EXPECT_FLOAT_EQ(gTopographyRatio.load(), 1.0f);  // the last valid ratio stays
  // A Z sweep divides by the maximum Z voltage: refused instead of sending infinite values.
  TFastPlotDefinition plot{};
  plot.command = 1;
  plot.mode = 1;
  plot.end = 10.0f;
  gTarvix.define_spectr_scan(plot);
  // The bias maximum is still 0 here, so 1.0 / 0 is infinite and fails the range check. The empty
  // capture on the next line covers both this call and the sweep before it.
  EXPECT_EQ(gTarvix.acq_def_single_par_float('d', 1.0f), -4);
  EXPECT_TRUE(mapping.link->TakeWritten().empty());
}

// The list goes out as command 38 with thirty inputs followed by command 39 with thirty
// directions, 62 words in all. The library also keeps the modes as given, and that copy is
// compared separately.
TEST(ExportRecords, DataSourceListTranslatesModesAndKeepsThem)
{
  Mapping mapping;
  const TImageMode modes[30] = {1,  2,  8,  9, 10, 12, 13, 14, 16, 17, 18, 19, 20, 21, 22,
                                23, 24, -1, 0, 3,  99, 15, 11, 4,  5,  6,  7,  25, 1,  -1};
  // Expected input for the mode at the same index: mode 8 gives input 4, mode 9 gives 17. Modes
  // without an input here, such as 99, 0 and -1, give 0, so the list keeps its length of thirty.
  const int32_t inputs[30] = {1,  2,  4, 17, 19, 5, 3, 6, 7, 8, 9, 10, 11, 12, 13,
                              14, 18, 0, 0,  0,  0, 0, 0, 0, 0, 0, 0,  0,  1,  0};
  TDSListDefinition list{};
  for (int i = 0; i < 30; ++i) {
    list.imageMode[i] = modes[i];
    list.direction[i] = i % 3;
    // A value that occurs nowhere in the expected words, so a modulation sent by mistake would
    // make the comparison fail.
    list.modulation[i] = 99.0f;
  }
  gTarvix.acq_def_ds_list(list);
  Words expected = {38};
  expected.insert(expected.end(), inputs, inputs + 30);
  expected.push_back(39);
  for (int i = 0; i < 30; ++i) expected.push_back(i % 3);
  EXPECT_EQ(mapping.link->TakeWritten(), expected);
  // The kept modes are the untranslated ones, even where the wire got input 0: entry 20 stays 99.
  for (int i = 0; i < 30; ++i) EXPECT_EQ(gScanBuffer[i].load(), modes[i]) << i;

  // The position-sensor images take the sensor inputs once they are chosen.
  gImageXYSensors = 1;
  gTarvix.acq_def_ds_list(list);
  const Words words = mapping.link->TakeWritten();
  // Word 0 is the command code, so word 15 belongs to entry 14, which has mode 22. Its input
  // changes from 13 to 15, and that of mode 23 in the next word from 14 to 16.
  EXPECT_EQ(words[15], 15);
  EXPECT_EQ(words[16], 16);
}

TEST(ExportRecords, TipPositionsSendAll26Points)
{
  Mapping mapping;
  TPoint points[26];
  Words expected = {29, 26};
  for (int i = 0; i < 26; ++i) {
    points[i] = TPoint{static_cast<int16_t>(i - 5), static_cast<int16_t>(-3 * i)};
    // Each point is packed into one word, x in the low half and y in the high half. Going through
    // uint16_t keeps the sign bits of a negative x out of y: for i = 1, x = -4 and y = -3 give
    // 0xFFFDFFFC.
    expected.push_back(static_cast<int32_t>(static_cast<uint16_t>(i - 5) |
                                            (static_cast<uint32_t>(static_cast<uint16_t>(-3 * i)) << 16)));
  }
  gTarvix.acq_def_tippositions(points);
  EXPECT_EQ(mapping.link->TakeWritten(), expected);
}

// Runs each output channel through the same sweep and checks its wire number. Channels are small
// numbers or character codes in one numbering, so 2 and '2' are different channels (8 and 10), and
// '1' and 9, which have no output here, give 0.
TEST(ExportRecords, SlowSweepTranslatesItsChannels)
{
  struct Case {
    TChannelOut output;
    int32_t dac;
  } const outputs[] = {{2, 8},   {5, 9},    {6, 7},   {7, 10},   {8, 3},   {10, 5},  {11, 6},
                       {'0', 1}, {'2', 10}, {'3', 2}, {'6', 10}, {'7', 4}, {'1', 0}, {9, 0}};
  Mapping mapping;
  for (const Case& k : outputs) {
    TSlowPlotDefinition d{1, k.output, '7', '2', 20, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6, 7};
    gTarvix.define_slow_spectroscopy_scan(d);
    // The other channels stay fixed: '7' becomes 4, '2' becomes 1 and 20 becomes 11. Taking the
    // words also empties the capture, so each round compares its own command alone.
    EXPECT_EQ(mapping.link->TakeWritten(),
              (Words{1281, 1, k.dac, 4, 1, 11, W(1.0f), W(2.0f), W(3.0f), W(4.0f), W(5.0f), 6, 7}))
        << k.output;
  }
}

// Fills the pass-through fields with values that name their own field, 60 for word6 up to 180 for
// word18, so a swapped word is easy to spot. Keep it in step with SweepWords, which lists where
// each value has to end up.
TFastPlotDefinition Sweep(int32_t command, int32_t mode, float start, float end)
{
  TFastPlotDefinition d{};
  d.command = command;
  d.input = '2';
  d.output = 8;
  d.auxInput1 = 16;
  d.mode = mode;
  d.word6 = 60;
  d.word7 = 70;
  d.word9 = 90;
  d.points = 256;
  d.start = start;
  d.end = end;
  d.multiplier = 3;
  d.word14 = 140;
  d.word15 = 150;
  d.word16 = 160;
  d.word17 = 170;
  d.word18 = 180;
  d.auxInput2 = '5';
  return d;
}

// The wire form of Sweep with start and end already converted. Output 8 becomes 3, input '2'
// becomes 1, and the auxiliary inputs 16 and '5' become 7 and 4. The float 768 is 256 points times
// the multiplier 3. The order differs from the record: word16 follows the range, and word7 stands
// next to last.
Words SweepWords(int32_t command, int32_t mode, float start, float end)
{
  return {1280, command, 3, 1, 7, 4, W(start), W(end), 160, 60, mode, 90, 140, 150, 170, 180, W(768.0f), 70, 256};
}

TEST(FastSweeps, OutputAndZSweepsConvertTheirRange)
{
  Mapping mapping;
  gTarvix.define_spectr_scan(Sweep(1, 0, -2.0f, 3.0f));
  EXPECT_EQ(mapping.link->TakeWritten(), SweepWords(1, 0, -2.0f, 3.0f));
  EXPECT_EQ(gSpectroscopyZ, 0);
  EXPECT_EQ(gTarvixCmd.FastPlotPoints(), 256);

  // Reversing swaps the two ends of the range and leaves the other words as they were.
  TFastPlotDefinition reversed = Sweep(1, 0, -2.0f, 3.0f);
  reversed.reverse = 1;
  gTarvix.define_spectr_scan(reversed);
  EXPECT_EQ(mapping.link->TakeWritten(), SweepWords(1, 0, 3.0f, -2.0f));

  // Mode 1 sweeps Z, so the range is divided by the maximum Z voltage: 215 / 215 = 1.0. Mode 0
  // above sent its range unscaled.
  gTarvix.define_spectr_scan(Sweep(1, 1, 0.0f, 215.0f));
  EXPECT_EQ(mapping.link->TakeWritten(), SweepWords(1, 1, 0.0f, 1.0f));
  EXPECT_EQ(gSpectroscopyZ, 1);
}

// Follows one closed-loop sweep from start to end in a single Mapping. The globals set on the way
// stay in force for the later steps, so the order of the blocks matters.
TEST(FastSweeps, ClosedLoopZSweepSwitchesTheServoAndEndsWithSwitch8)
{
  Mapping mapping;
  // Without force distance: the topography servo stays, the range is measured from the top.
  gTarvix.define_spectr_scan(Sweep(1, 5, 0.0f, 215.0f));
  Words expected = {768, 0, W(430.0f), 768, 11, W(0.0f), 768, 25, 0, 768, 20, 0};
  // Measured from the top, a start of 0 becomes (215 - 0) / 215 = 1.0 and an end of 215 becomes
  // 0.0.
  const Words sweep = SweepWords(1, 5, 1.0f, 0.0f);
  expected.insert(expected.end(), sweep.begin(), sweep.end());
  EXPECT_EQ(mapping.link->TakeWritten(), expected);
  EXPECT_EQ(gZCLSweepInProgress, 0);

  // With force distance: the servo runs on the Z sensor until switch 8 ends the sweep.
  gZCLForceDistance = 1;
  gZSensitivity = 2.0f;
  gZSensorSensitivity = 4.0f;
  gTopographyOffset = 7.0f;
  gTarvix.define_spectr_scan(Sweep(1, 5, 15.0f, 215.0f));
  expected = {768, 0, W(430.0f), 768, 20, 1, 768, 25, 1};
  // The distance from the top is 215 - 15 = 200. Scaled by the sensitivities 2 / 4 it is 100, and
  // the factor 0.1 makes it 10. The product is formed in double and then cast, to match the sent
  // bits.
  const Words forceSweep = SweepWords(1, 5, static_cast<float>(100.0f * 0.1), 0.0f);
  expected.insert(expected.end(), forceSweep.begin(), forceSweep.end());
  EXPECT_EQ(mapping.link->TakeWritten(), expected);
  EXPECT_EQ(gZCLSweepInProgress, 1);

  // Ending the sweep puts the range and the offset of 7.0 back and takes the servo off the Z
  // sensor (ids 25 and 20 to 0). The last two commands are the ones switch 8 sends without a
  // sweep.
  gTarvix.acq_def_bool_single_par(8, 0);
  EXPECT_EQ(mapping.link->TakeWritten(), (Words{768, 0,   W(430.0f), 768, 1,   W(7.0f), 768, 11,  W(0.0f), 768, 25,
                                                0,   768, 20,        0,   768, 21,      1,   768, 22,      0}));
  EXPECT_EQ(gZCLSweepInProgress, 0);

  // A stop while positioning on the Z sensor leaves the servo there; custom sweeps keep the hold.
  gZCLPositioning = 1;
  gCustomSpectroscopy = 1;
  gTarvix.define_spectr_scan(Sweep(0, 5, 215.0f, 215.0f));
  EXPECT_EQ(mapping.link->TakeWritten(), SweepWords(0, 5, 0.0f, 0.0f));
  // With custom spectroscopy on, even the two commands that switch 8 otherwise sends, ids 21 and
  // 22, are left out.
  gTarvix.acq_def_bool_single_par(8, 0);
  EXPECT_TRUE(mapping.link->TakeWritten().empty());
}

TEST(ExportRecords, ZeroSensitivitiesSendNoNaNWords)
{
  Mapping mapping;
  gZSensorSensitivity = 0.0f;
  gZSensitivity = 0.0f;
  // The sensitivities were assigned directly, so the ratio has to be recomputed by hand. With both
  // at zero the result is not a valid number, and the earlier 1.0 is kept.
  RecomputeTopographyRatio();
  EXPECT_FLOAT_EQ(gTopographyRatio.load(), 1.0f);
  // The Z-sensor set-point 0 / 0 is refused; the rest of the closed-loop start goes out.
  gTarvix.define_spectr_scan(Sweep(1, 5, 0.0f, 215.0f));
  // The same start sequence as with valid sensitivities, less the set-point command {768, 11,
  // ...}.
  Words expected = {768, 0, W(430.0f), 768, 25, 0, 768, 20, 0};
  const Words sweep = SweepWords(1, 5, 1.0f, 0.0f);
  expected.insert(expected.end(), sweep.begin(), sweep.end());
  EXPECT_EQ(mapping.link->TakeWritten(), expected);
  // With force distance the sweep range itself divides by the sensitivity: the sweep is refused.
  gZCLForceDistance = 1;
  gTarvix.define_spectr_scan(Sweep(0, 5, 0.0f, 215.0f));
  const Words words = mapping.link->TakeWritten();
  // Searches for the sweep's command code instead of expecting an empty capture, so servo commands
  // sent around the refused sweep do not matter to this check.
  EXPECT_TRUE(std::find(words.begin(), words.end(), 1280) == words.end());
}

}  // namespace
