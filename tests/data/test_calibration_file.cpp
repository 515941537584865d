// Scanner calibration files and the calibration helpers.
#include <cstring>
#include <set>

#include "data/calibration_file.h"
#include "settings_test_support.h"

namespace quorra::test {
namespace {

// Saves and loads scanner calibrations and checks which values reach the records. Both directions
// pass through the global g_calibrationFileBlock: saving fills it, and loading reads keys into it
// and then applies the scanner values to the live buffers. The block is not emptied by a load, so
// a test depends on what was saved or read before unless it clears the block itself. The other
// tests work on records directly, repairing bad values and choosing units. Distinct known values
// per element make a swapped or lost element visible.
class CalibrationFileTest : public SettingsTest {
 protected:
  // A record whose calibration values are all different: element n holds n + 0.25.
  void FillKnownCalibration(BufferRecord& record, char mode)
  {
    record.op_mode = mode;
    for (int n = 0; n < 36; ++n) record.calibration.values[n] = static_cast<float>(n) + 0.25f;
  }
};

TEST_F(CalibrationFileTest, GoldenFileAndRoundTripFromClearedState)
{
  FillKnownCalibration(Buffer(0), 'S');
  ASSERT_EQ(SaveCalibrationFile(Buffer(0), g_scanSettings, "scan1"), 0);
  ExpectGolden("Hardware/scan1.stm", "scan1.stm");

  // Read into a cleared block and cleared records, then write again: the same bytes.
  std::string first = Get("Hardware/scan1.stm");
  // Without this the values could still be those left by the save, and the load would prove
  // nothing.
  g_calibrationFileBlock = {};
  InitBufferRecords();
  // The letter decides the extension when saving, so it is set again after the records were
  // initialised.
  Buffer(0).op_mode = 'S';
  ASSERT_EQ(LoadCalibrationFile(g_bufferTable, "scan1", "STM"), 0);
  // The seventeen scanner values reach every live buffer; element 27 travels in the file but is
  // not applied, and no other element comes from a scanner file.
  const std::set<int> scanner = {0, 1, 2, 3, 4, 9, 10, 21, 25, 26, 28, 29, 30, 31, 32, 33, 34};
  // The first and the last live buffer stand for the whole bank.
  for (int b : {0, 29})
    for (int element = 0; element < 36; ++element) {
      const float value = Buffer(b).calibration.values[element];
      if (scanner.count(element))
        EXPECT_EQ(value, static_cast<float>(element) + 0.25f) << b << " " << element;
      else
        EXPECT_NE(value, static_cast<float>(element) + 0.25f) << b << " " << element;
    }
  // A load leaves element 27 only in the block, so it is carried over by hand; otherwise the
  // second save would write another value for it.
  Buffer(0).calibration.values[27] = g_calibrationFileBlock.values[27];
  ASSERT_EQ(SaveCalibrationFile(Buffer(0), g_scanSettings, "scan1"), 0);
  EXPECT_EQ(Get("Hardware/scan1.stm"), first);
}

// A letter of 0 still saves with the ".afm" extension, and only the mode text tells it apart.
TEST_F(CalibrationFileTest, ExtensionAndModeTextFollowTheRecordsLetter)
{
  struct Case {
    char mode;
    const char* file;
    const char* opMode;
  };
  for (const Case& c :
       {Case{'S', "Hardware/t.stm", "op_mode       STM\r\n"}, Case{'A', "Hardware/t.afm", "op_mode       AFM\r\n"},
        Case{0, "Hardware/t.afm", "op_mode       UNKNOWN\r\n"}}) {
    Buffer(0).op_mode = c.mode;
    // Set before each save to show that a successful save clears the changed flag.
    g_settingsChanged = kCalibrationChanged;
    ASSERT_EQ(SaveCalibrationFile(Buffer(0), g_scanSettings, "t"), 0);
    EXPECT_NE(Get(c.file).find(c.opMode), std::string::npos) << c.file;
    EXPECT_EQ(g_settingsChanged & kCalibrationChanged, 0);
  }
}

TEST_F(CalibrationFileTest, MissingKeyLeavesTheStaleValueOfThePreviousFile)
{
  FillKnownCalibration(Buffer(0), 'A');
  // This save is what puts 34.25 into the block for the short file to leave untouched.
  ASSERT_EQ(SaveCalibrationFile(Buffer(0), g_scanSettings, "full"), 0);
  Put("Hardware/short.afm", "ZU RORA\r\nx_v_to_angs_0 7.0\r\nlast_entry    \r\n");
  ASSERT_EQ(LoadCalibrationFile(g_bufferTable, "short", "AFM"), 0);
  EXPECT_EQ(Buffer(5).calibration.values[0], 7.0f);
  // "CalFactor_G2" is missing: element 34 keeps the value of the file written before.
  EXPECT_EQ(Buffer(5).calibration.values[34], 34.25f);
}

// An absent file returns 1 silently, while a file that ends before last_entry returns 1 with a
// message.
TEST_F(CalibrationFileTest, ReadFailures)
{
  EXPECT_EQ(LoadCalibrationFile(g_bufferTable, "absent", "STM"), 1);
  EXPECT_TRUE(BoxTexts().empty());

  const float before = Buffer(3).calibration.values[0];
  Put("Hardware/cut.stm", "ZU RORA\r\nx_v_to_angs_0 99.0\r\n");
  EXPECT_EQ(LoadCalibrationFile(g_bufferTable, "cut", "STM"), 1);
  EXPECT_EQ(BoxTexts(),
            std::vector<std::string>{"Calibration file read error:\nRead past end of file or incorrect line format"});
  // Values are applied only after a complete read, so the record keeps its old value although the
  // block already holds the 99 read before the end.
  EXPECT_EQ(Buffer(3).calibration.values[0], before);
  EXPECT_EQ(g_calibrationFileBlock.values[0], 99.0f);
}

// The letters are stored in the buffers even when the calibration is not found. A sub mode of 'M'
// counts only with 'A'; with 'S' it becomes '0'.
TEST_F(CalibrationFileTest, ScannerOfEachModeWithItsMessageAndLetters)
{
  struct Case {
    char mode, sub;
    const char* message;
    char letter, subLetter;
  };
  for (const Case& c : {Case{'S', 'M', "STM Scanner Calibration File not Found", 'S', '0'},
                        Case{'A', '0', "AFM Scanner Calibration File not Found", 'A', '0'},
                        Case{'A', 'M', "ACAFM Scanner Calibration File not Found", 'A', 'M'}}) {
    boxes_.Clear();
    EXPECT_EQ(LoadScannerCalibrationForMode(c.mode, c.sub, g_bufferTable), 1);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.message});
    for (int i : {0, 29}) {
      EXPECT_EQ(Buffer(i).op_mode, c.letter);
      EXPECT_EQ(Buffer(i).sub_mode, c.subLetter);
    }
  }
  // The AC-AFM bank meets its own ".afm" file by name.
  CopyField(g_settingsFileNames.acAfmCalibration, "tube");
  // The name is matched without regard to case, "tube" against "TUBE.AFM", and the content is
  // accepted without the "ZU RORA" line.
  Put("Hardware/TUBE.AFM", "z_v_to_angs   3.5\r\nlast_entry    \r\n");
  EXPECT_EQ(LoadScannerCalibrationForMode('A', 'M', g_bufferTable), 0);
  EXPECT_EQ(Buffer(7).calibration.values[4], 3.5f);
  // An unknown mode letter is reported as 0, the same as a successful load.
  EXPECT_EQ(LoadScannerCalibrationForMode('X', '0', g_bufferTable), 0);
}

// The result does not tell whether something was changed: P8 and P12 are repaired with 0 returned,
// and a negative range gives -1 but stays as it is. -2 and -3 come with a repaired value.
TEST_F(CalibrationFileTest, ValidationRepairsOneValuePerCall)
{
  struct Case {
    const char* what;
    std::vector<std::pair<int, float>> set;
    int result;
    int element;
    float repaired;
  };
  const std::vector<Case> cases = {
      {"fine", {}, 0, 8, 1.0f},
      {"P8 above 1", {{8, 2.5f}}, 0, 8, 1.0f},
      {"P12 too small", {{12, 0.0001f}}, 0, 12, 0.0004f},
      {"negative x range", {{0, -1.0f}}, -1, 0, -1.0f},
      {"negative y range", {{3, -1.0f}}, -1, 3, -1.0f},
      {"conversion", {{9, 0.005f}}, -2, 9, 0.01f},
      {"x and y sensitivity zero", {{0, 0.0f}, {2, 0.0f}}, -3, 0, 50.0f},
      {"max z volt zero", {{7, 0.0f}}, -3, 7, 210.0f},
  };
  for (const Case& c : cases) {
    // Each case starts from default records, so a repair from the previous one cannot carry over.
    InitBufferRecords();
    BufferRecord& r = Buffer(0);
    for (auto [element, value] : c.set) r.calibration.values[element] = value;
    EXPECT_EQ(ValidateCalibrationValues(r), c.result) << c.what;
    EXPECT_FLOAT_EQ(r.calibration.values[c.element], c.repaired) << c.what;
  }
  // With both x and y zero the second call repairs y.
  InitBufferRecords();
  Buffer(0).calibration.values[0] = Buffer(0).calibration.values[2] = 0.0f;
  // Only x is repaired here, so a single call is not enough when several values are bad.
  ValidateCalibrationValues(Buffer(0));
  EXPECT_EQ(Buffer(0).calibration.values[2], 0.0f);
  EXPECT_EQ(ValidateCalibrationValues(Buffer(0)), -3);
  EXPECT_EQ(Buffer(0).calibration.values[2], 50.0f);
}

// Limits are inclusive. The length factor counts nm per unit, 1000 for a micrometre, but the z
// factor counts Angstrom, 10 for nm and 10000 for a micrometre.
TEST_F(CalibrationFileTest, UnitsByRange)
{
  struct Case {
    float range;
    const char* unit;
    float factor;
  };
  for (const Case& c : {Case{200000.0f, "nm", 1.0f}, Case{200001.0f, "\xB5m", 1000.0f}}) {
    float factor = 0;
    char unit[6] = {};
    ChooseLengthUnit(c.range, factor, unit);
    EXPECT_STREQ(unit, c.unit);
    EXPECT_EQ(factor, c.factor);
  }
  struct ZCase {
    float rangeZ;
    const char* unit;
    float factor;
  };
  for (const ZCase& c : {ZCase{100.0f, " \xC5", 1.0f}, ZCase{100.1f, "nm", 10.0f}, ZCase{10000.0f, "nm", 10.0f},
                         ZCase{10001.0f, "\xB5m", 10000.0f}}) {
    BufferRecord& r = Buffer(0);
    r.range_z = c.rangeZ;
    // With this factor 100 gives 1000 Angstrom and stays there, while 100.1 gives 1001 and moves
    // to nm; 10001 gives 100010 and moves to micrometres.
    r.calibration.values[4] = 10.0f;  // r = range_z x 10
    ChooseBufferUnits(r);
    EXPECT_STREQ(r.z_unit, c.unit) << c.rangeZ;
    EXPECT_EQ(r.z_unit_factor, c.factor) << c.rangeZ;
  }
}

}  // namespace
}  // namespace quorra::test
