// The setup pages' value formats, box tables, controller-definition rules and calibration trial,
// and the calibration factor tabulator's fits and lists.
#include <cmath>
#include <fstream>
#include <set>

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "buffer_test_support.h"
#include "data/buffer_window_utils.h"
#include "data/cal_factor_tabulator.h"
#include "data/controller_definition.h"
#include "data/services.h"
#include "data/servo_reading.h"
#include "data/settings_names.h"
#include "data/setup_pages.h"
#include "platform/cformat.h"

namespace quorra::test {
namespace {

TEST(SetupPageFormats, CalibrationValuesByMagnitude)
{
  const struct {
    float value;
    const char* plain;
    // Padding fills on the left to five characters, so "12.3" gains one blank. "-150.0" is already
    // longer and stays whole, and the zero form "0.0" is not padded at all.
    const char* padded;
  } cases[] = {
      {12.345f, "12.3", " 12.3"}, {-150.0f, "-150.0", "-150.0"},   {10.0f, "10.0", " 10.0"},
      {1.5f, "1.50", " 1.50"},    {-1.0f, "-1.00", "-1.00"},       {0.25f, "0.250", "0.250"},
      {0.0f, "0.0", "0.0"},       {0.05f, "0.050000", "0.050000"}, {-0.001f, "-0.001000", "-0.001000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatCalibrationValue(c.value), c.plain) << c.value;
    EXPECT_EQ(FormatPaddedCalibrationValue(c.value), c.padded) << c.value;
  }
}

// Channel values have four fixed decimals, so -0.00123 is rounded to "-0.0012". For output boxes
// the format depends on the box number: 106 and 108 show one decimal here, 1505 two and 129 four.
TEST(SetupPageFormats, ChannelAndOutputBoxes)
{
  EXPECT_EQ(FormatChannelValue(1.0f), "1.0000");
  EXPECT_EQ(FormatChannelValue(-0.00123f), "-0.0012");
  EXPECT_EQ(FormatOutputBox(106, 0.0f), "0.0");  // a range of 0
  EXPECT_EQ(FormatOutputBox(108, 215.0f), "215.0");
  EXPECT_EQ(FormatOutputBox(1505, 210.0f), "210.00");  // the approach maximum
  EXPECT_EQ(FormatOutputBox(129, 1.0f), "1.0000");
}

TEST(SetupPageTables, OutputBoxesEditTheirFields)
{
  BufferRecord record{};
  IoCalibrationTable io{};
  // The table holds addresses inside record and io, so the checks compare which field a box edits,
  // not what the field contains. A lookup that returned a copy or a neighbouring field would fail
  // even though both hold zero.
  float* p = record.calibration.values;
  const std::pair<int, float*> expected[] = {
      {128, &p[16]},
      {129, &p[17]},
      {114, &p[22]},
      {130, &io.refDacOffset},
      {131, &io.refDacGain},
      {106, &p[5]},
      {107, &p[6]},
      {108, &p[7]},
      {1505, &io.ApprDevMaxV},
      {142, &io.auxDacOffset[0]},
      {143, &io.auxDacGain[0]},
      {160, &io.auxDacOffset[1]},
      {161, &io.auxDacGain[1]},
      {162, &io.auxDacOffset[2]},
      {163, &io.auxDacGain[2]},
      {164, &io.auxDacOffset[3]},
      {165, &io.auxDacGain[3]},
  };
  for (const auto& [box, field] : expected) EXPECT_EQ(OutputBoxField(box, record, io), field) << box;
  // Every box of the rows has a field of its own.
  std::set<float*> fields;
  int boxes = 0;
  // A negative box number marks a column that the row does not have. Inserting the addresses into
  // a set merges duplicates, so 17 boxes and 17 entries together show that no two boxes share a
  // field.
  for (const ChannelRow& row : kOutputRows)
    for (int box : {row.offsetBox, row.gainBox, row.rangeBox})
      if (box >= 0) {
        ++boxes;
        fields.insert(OutputBoxField(box, record, io));
      }
  EXPECT_EQ(boxes, 17);
  EXPECT_EQ(fields.size(), 17u);
  // A single null result would still count as one distinct entry in the set, so it has to be ruled
  // out separately.
  EXPECT_EQ(fields.count(nullptr), 0u);
}

// The box numbers do not follow the channel order: auxiliary inputs 0, 1, 2 and 3 start at 148,
// 146, 144 and 150. The mapping therefore has to be a table and cannot be computed from the
// number.
TEST(SetupPageTables, InputBoxesEditTheirFields)
{
  IoCalibrationTable io{};
  const std::pair<int, float*> expected[] = {
      {140, &io.servoAdcOffset}, {141, &io.servoAdcGain}, {136, &io.adc1Offset},     {137, &io.adc1Gain},
      {134, &io.adc2Offset},     {135, &io.adc2Gain},     {132, &io.adc3Offset},     {133, &io.adc3Gain},
      {138, &io.adc4Offset},     {139, &io.adc4Gain},     {148, &io.auxInOffset[0]}, {149, &io.auxInGain[0]},
      {146, &io.auxInOffset[1]}, {147, &io.auxInGain[1]}, {144, &io.auxInOffset[2]}, {145, &io.auxInGain[2]},
      {150, &io.auxInOffset[3]}, {151, &io.auxInGain[3]}, {156, &io.auxInOffset[4]}, {157, &io.auxInGain[4]},
      {154, &io.auxInOffset[5]}, {155, &io.auxInGain[5]}, {152, &io.auxInOffset[6]}, {153, &io.auxInGain[6]},
      {158, &io.auxInOffset[7]}, {159, &io.auxInGain[7]},
  };
  for (const auto& [box, field] : expected) EXPECT_EQ(InputBoxField(box, io), field) << box;
  // Box 142 belongs to the outputs, where it edits auxDacOffset[0]. The input lookup must answer
  // null for it and not fall through to some input field.
  EXPECT_EQ(InputBoxField(142, io), nullptr);
}

// Mode 0 forces the percentage to 100 and mode 1 forces it to 50, whatever was there before. Mode
// 2 accepts 70 as it stands but brings a full 100 down to 50.
TEST(SetupControllerRules, ZPercentFollowsTheDriveMode)
{
  const struct {
    float mode, percent, expected;
  } cases[] = {
      {0, 30, 100}, {1, 100, 50}, {1, 20, 50}, {2, 100, 50}, {2, 70, 70},
  };
  for (const auto& c : cases) {
    BufferRecord record{};
    // Element 19 of the calibration values is the drive mode that the rule reads; the percentage
    // is corrected in place in the same record.
    record.calibration.values[19] = c.mode;
    record.calibration.values[kCalScanPercent] = c.percent;
    KeepZPercentConsistent(record);
    EXPECT_FLOAT_EQ(record.calibration.values[kCalScanPercent], c.expected) << c.mode << " " << c.percent;
  }
}

TEST(SetupControllerRules, InterfaceEntriesAndReports)
{
  // The last two combo entries both select interface 4, so the mapping cannot be inverted exactly.
  // Going back, 4 shows entry 3, and unknown types such as 99 and 0 end there as well.
  const int interfaces[] = {1, 2, 3, 4, 4};
  for (int index = 0; index < 5; ++index) EXPECT_EQ(InterfaceFromComboIndex(index), interfaces[index]);
  const std::pair<int, int> shown[] = {{1, 0}, {2, 1}, {3, 2}, {4, 3}, {99, 3}, {0, 3}};
  for (const auto& [type, index] : shown) EXPECT_EQ(ComboIndexFromInterface(type), index) << type;

  // The codes -10, -1 and -3 have texts of their own. The -2 row shows that another negative code
  // still gives a report, with "unknown fault" as the reason.
  const std::pair<int, const char*> reports[] = {
      {-10, "Unable to update USB Controller: File not found"},
      {-1, "Unable to update USB Controller: timeout"},
      {-3, "Unable to update USB Controller: USB fault"},
      {-2, "Unable to update USB Controller: unknown fault"},
      {0, "Update completed.\nPlease quit Program.\nTurn controller off - then on.\nStart this Program."},
  };
  for (const auto& [result, text] : reports) EXPECT_STREQ(UsbUpdateReport(result), text) << result;
  EXPECT_EQ(UsbFirmwareCaption(), "Update Link4208.bin");
  EXPECT_EQ(UsbFirmwareFileName(), "LINK4208.bin");
  // The first argument chooses between the single and the dual screen name. The width and height
  // go into the name as given, so a dual desktop passes its total width of 2560.
  EXPECT_EQ(DefaultDesktopName(0, 1280, 1024), "Defaults/default1280x1024");
  EXPECT_EQ(DefaultDesktopName(1, 2560, 1024), "Defaults/default_dual2560x1024");
}

// The rejected entries cover a missing last character, other case, a trailing blank, an extra
// character and an empty entry. So the comparison may neither trim, nor fold case, nor accept a
// mere prefix.
TEST(SetupControllerRules, AccessCodeIsExactAndCaseSensitive)
{
  EXPECT_TRUE(IsProfileAccessCode("k82qa"));
  for (const char* typed : {"k82q", "K82QA", "k82qa ", "k82qab", ""}) EXPECT_FALSE(IsProfileAccessCode(typed)) << typed;
}

TEST(SetupControllerRules, DefinitionFilesListedWithoutExtension)
{
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  // The trailing slash belongs to the value, because the program folder serves as a plain prefix
  // for relative names such as "Hardware/".
  const std::string root = folder.path().toStdString() + "/";
  QDir().mkpath(QString::fromStdString(root + "Hardware"));
  for (const char* name : {"lab.def", "SIM.DEF", "tube.stm", "notes.txt"})
    std::ofstream(root + "Hardware/" + name) << "x";
  char kept[sizeof g_programFolder];
  // The program folder is a global array shared by the whole test program, so its old content is
  // saved and put back. The check in between is an EXPECT and not an ASSERT, so a failure still
  // reaches the restore.
  std::memcpy(kept, g_programFolder, sizeof kept);
  FormatCInto(g_programFolder, sizeof g_programFolder, "%s", root.c_str());
  // In name order without regard to case, as the folder lists them.
  EXPECT_EQ(ListControllerDefinitions(), (std::vector<std::string>{"lab", "SIM"}));
  std::memcpy(g_programFolder, kept, sizeof kept);
}

class CalibrationTrialTest : public BufferTest {};

// TryCalibrationOnController puts the trial values into the live globals, runs the given action
// and then restores them. The test looks at the state from inside the action and again afterwards.
TEST_F(CalibrationTrialTest, ControllerSeesTrialValuesAndRecordsKeepTheirs)
{
  AllocateBufferMemory();
  Buffer(0).calibration.values[kCalMaxXVolt] = 100.0f;
  InitIoCalibrationDefaults();
  uint16_t* samples = Buffer(0).samples;

  BufferRecord trial = Buffer(0);
  trial.calibration.values[kCalMaxXVolt] = 55.0f;
  // With a null pointer in the trial record, a swap that copied the whole record would show up at
  // once as a null sample block inside the action.
  trial.samples = nullptr;
  IoCalibrationTable io = g_ioCalibration;
  io.auxDacGain[2] = 2.5f;

  float seenRange = 0, seenGain = 0;
  uint16_t* seenSamples = nullptr;
  // The live count of 3 differs from the trial's 0, so the action can tell that the count was not
  // overwritten. The 5 stored during the trial must survive too: restoring a complete saved copy
  // of the record would bring back 3 and lose the line.
  StoreValidCount(Buffer(0), 3);
  trial.valid_count = 0;
  TryCalibrationOnController(trial, io, [&] {
    seenRange = Buffer(0).calibration.values[kCalMaxXVolt];
    seenGain = g_ioCalibration.auxDacGain[2];
    seenSamples = Buffer(0).samples;
    EXPECT_EQ(LoadValidCount(Buffer(0)), 3);
    StoreValidCount(Buffer(0), 5);  // a line arrives during the trial
  });
  EXPECT_EQ(LoadValidCount(Buffer(0)), 5);
  EXPECT_FLOAT_EQ(seenRange, 55.0f);
  EXPECT_FLOAT_EQ(seenGain, 2.5f);
  EXPECT_EQ(seenSamples, samples);  // the live sample block is never swapped out
  EXPECT_FLOAT_EQ(Buffer(0).calibration.values[kCalMaxXVolt], 100.0f);
  // The gain is back at the 1.0 that InitIoCalibrationDefaults gave it, so the I/O table is
  // restored along with the buffer's calibration.
  EXPECT_FLOAT_EQ(g_ioCalibration.auxDacGain[2], 1.0f);

  g_currentBuffer = 0;
  // Earlier calls are dropped so that the list holds just what SendInputsTrial sends: one
  // parameter transfer for the current buffer, which is 0.
  controller_.calls.clear();
  TryCalibrationOnController(trial, io, SendInputsTrial);
  EXPECT_EQ(controller_.calls, (std::vector<std::string>{"SendBufferParameters 0"}));
}

// Positions on w = 2u + 0.5u^2 at w = 0, 10, 20, 30, 40 A (1 nm spacing), measured with a first
// order factor of 2 (m = 2u).
std::vector<float> QuadraticGrid()
{
  std::vector<float> measured;
  // This is the positive root of 0.5u^2 + 2u - w = 0 with w = 10i, which is u = -2 + sqrt(4 +
  // 20i), times the first-order factor 2. For i = 3 the root is sqrt(64) = 8, so u = 6 and the
  // measured position is 12.
  for (int i = 0; i < 5; ++i) measured.push_back(static_cast<float>(2.0 * (-2.0 + std::sqrt(4.0 + 20.0 * i))));
  return measured;
}

TEST(CalFactorFit, RecoversTheSensitivitiesInAnyOrder)
{
  std::vector<float> measured = QuadraticGrid();
  double b = 0, c = 0;
  // The fit divides the measured positions by the first-order factor to get back to volts, and
  // takes the true positions from the spacing, 10 A for each nm. It must then return the 2 and 0.5
  // from which the grid was built.
  ASSERT_TRUE(FitSensitivity(measured, 2.0f, 1.0f, b, c));
  EXPECT_NEAR(b, 2.0, 1e-4);
  EXPECT_NEAR(c, 0.5, 1e-5);

  std::vector<float> shuffled = {measured[3], measured[0], measured[4], measured[2], measured[1]};
  double b2 = 0, c2 = 0;
  ASSERT_TRUE(FitSensitivity(shuffled, 2.0f, 1.0f, b2, c2));
  // The results must agree to within a few units in the last place, far closer than the tolerances
  // above. The order in which the operator clicks the grid points may not influence the fit.
  EXPECT_DOUBLE_EQ(b2, b);
  EXPECT_DOUBLE_EQ(c2, c);

  // A straight grid: 5 V steps of 10 A each give 2 A/V and no curvature.
  double bl = 0, cl = 0;
  ASSERT_TRUE(FitSensitivity({0, 5, 10, 15}, 1.0f, 1.0f, bl, cl));
  EXPECT_NEAR(bl, 2.0, 1e-9);
  EXPECT_NEAR(cl, 0.0, 1e-9);
}

TEST(CalFactorFit, RefusesWhatCannotBeFitted)
{
  const struct {
    std::vector<float> measured;
    float firstOrder;
  } cases[] = {
      {{0, 5, 10}, 1.0f},                    // three points
      {std::vector<float>(51, 1.0f), 1.0f},  // more than 50
      {{0, 5, 10, 15}, 0.0f},                // no first-order factor
      {{3, 3, 3, 3}, 1.0f},                  // all points in one place
  };
  for (const auto& c : cases) {
    // Both outputs start at 7 so that a refused fit can be seen to leave them alone. The caller's
    // previous coefficients must survive a failure.
    double b = 7, cc = 7;
    EXPECT_FALSE(FitSensitivity(c.measured, c.firstOrder, 1.0f, b, cc)) << c.measured.size();
    EXPECT_EQ(b, 7);
    EXPECT_EQ(cc, 7);
  }
}

TEST(CalFactorLists, PointLinesRoundTrip)
{
  // The members are number, x, y, column, row and buffer. The line gives the number two characters
  // and each other field nine, with two decimals for the positions; 12.5 and -3.25 come back
  // exactly because two decimals are enough for them.
  const GridPoint point{1, 12.5f, -3.25f, 10, 20, 0};
  const std::string line = FormatGridPointLine(point);
  EXPECT_EQ(line, " 1    12.50    -3.25       10       20        0");
  GridPoint back;
  ASSERT_TRUE(ParseGridPointLine(line, back));
  EXPECT_EQ(back.number, 1);
  EXPECT_FLOAT_EQ(back.x, 12.5f);
  EXPECT_FLOAT_EQ(back.y, -3.25f);
  EXPECT_EQ(back.row, 20);
}

// The series lines of the first four grid points as the list holds them (0.00, 5.80, 9.27,
// 12.00 A over 2 A/V, nominal 0, 10, 20, 30 A), fitted by hand with the least-squares sums: first
// order 1.994417, second order 0.500855; then the line frequency 2 and the Z bias 3.
const char* const kListedGridSeries1 = "X 1 1.994417 0.500855 2.000000 3.000000";
// The same fit filed under series 2. The coefficients are not exactly 2 and 0.5 because the listed
// positions are rounded to two decimals, for example 5.797959 to 5.80.
const char* const kListedGridSeries2 = "X 2 1.994417 0.500855 2.000000 3.000000";

// Gives each test a fresh tabulator that works on a private record and change flag through
// pointers. Buffer 0 supplies the line frequency and Z bias that end a series line.
class CalFactorTabulatorTest : public BufferTest {
 protected:
  void SetUp() override
  {
    BufferTest::SetUp();
    g_currentBuffer = 0;
    Buffer(0).line_freq = 2.0f;
    // A Z bias of exactly 3: no scan-range share and no servo reading.
    Buffer(0).z_bias = 3.0f;
    Buffer(0).calibration.values[kCalScanPercent] = 0.0f;
    g_servoReading = 0.0f;
    tab_ = CalFactorTabulator{};
    record_ = BufferRecord{};
    record_.calibration.values[kCalXSens0] = 2.0f;
    record_.calibration.values[kCalYSens0] = 2.0f;
    // The scan lengths are in nm while the points are in A, so x hysteresis is taken against 100 A
    // and y against 200 A.
    record_.length_x = 10.0f;
    record_.length_y = 20.0f;
    // The pointers are set after the tabulator is reset, because assigning a new object replaces
    // them as well. A test that renews tab_ has to set them again.
    tab_.m_record = &record_;
    tab_.m_changedScanner = &changed_;
  }
  CalFactorTabulator tab_;
  BufferRecord record_;
  int32_t changed_ = 0;
};

TEST_F(CalFactorTabulatorTest, FourthPointWritesTheSeriesLineInPlace)
{
  tab_.m_axis = 'X';
  tab_.m_series = 2;
  tab_.ApplyAxis();
  tab_.m_gridSpacing = 1.0f;
  // The line to be replaced stands in the middle, so the test can tell replacement in place from
  // removing it and appending a new one.
  tab_.m_seriesLines = {"Y 2 old", "X 2 old", "Hysteresis (x,y): 0.000000 0.000000"};
  const std::vector<float> grid = QuadraticGrid();
  for (int i = 0; i < 3; ++i) {
    tab_.AppendPoint(grid[i], 0.0f, i, 1, 0);
    tab_.FitX();
  }
  EXPECT_EQ(tab_.m_seriesLines[1], "X 2 old");  // three points: no fit
  tab_.AppendPoint(grid[3], 0.0f, 3, 1, 0);
  tab_.FitX();
  EXPECT_EQ(tab_.m_seriesLines[1], kListedGridSeries2);
  EXPECT_EQ(tab_.m_seriesLines.size(), 3u);
  // Y is not ticked: its line stays.
  tab_.FitY();
  EXPECT_EQ(tab_.m_seriesLines[0], "Y 2 old");
  // Writing a series line does not raise the scanner change flag: the fit is only listed here, and
  // the record's calibration is not marked as edited.
  EXPECT_EQ(changed_, 0);
}

TEST_F(CalFactorTabulatorTest, WithoutSeriesButtonTheFourthSeriesIsAppended)
{
  tab_.m_axis = 'Y';
  // No series button is selected, which the fit files as series 4. The list starts empty, so the
  // new line is appended.
  tab_.m_series = 0;
  tab_.ApplyAxis();
  tab_.m_gridSpacing = 1.0f;
  const std::vector<float> grid = QuadraticGrid();
  // The points go in from the far end of the grid to the near one, so the fit through the list is
  // also checked for an order other than ascending.
  for (int i = 0; i < 5; ++i) tab_.AppendPoint(0.0f, grid[4 - i], 0, i + 1, 0);
  tab_.FitY();
  ASSERT_EQ(tab_.m_seriesLines.size(), 1u);
  int series = 0;
  double b = 0, c = 0;
  ASSERT_EQ(ScanC(tab_.m_seriesLines[0].c_str(), "Y %d %lf %lf", &series, &b, &c), 3);
  EXPECT_EQ(series, 4);
  // The tolerance is much wider than in the direct fit, because these positions went through the
  // list and were rounded to two decimals.
  EXPECT_NEAR(b, 2.0, 1e-2);
  EXPECT_NEAR(c, 0.5, 1e-2);
}

// The value is the first point minus the second, in percent of the scan length. It keeps its sign,
// so y going from 190 to 200 over 200 A gives -5. Each axis is judged separately: a refused x does
// not hold back y.
TEST_F(CalFactorTabulatorTest, HysteresisFromTheFirstTwoPoints)
{
  const struct {
    float x0, x1, y0, y1;
    float lengthX;
    float expectX, expectY;
    bool raised;
    const char* line;
  } cases[] = {
      // hx = 10 * 100 / 100, hy = 10 * 100 / 200
      {110, 100, 200, 190, 10, 10.0f, 5.0f, true, "Hysteresis (x,y): 10.000000 5.000000"},
      // 12 % is refused, the old x value stays
      {112, 100, 190, 200, 10, 1.5f, -5.0f, true, "Hysteresis (x,y): 1.500000 -5.000000"},
      // no scan length: no x value at all
      {100, 100, 100, 100, 0, 1.5f, 0.0f, true, "Hysteresis (x,y): 1.500000 0.000000"},
  };
  for (const auto& c : cases) {
    // Points accumulate in the tabulator, and the hysteresis reads the first two. Without a new
    // object the second row would still be computed from the first row's points.
    tab_ = CalFactorTabulator{};
    tab_.m_record = &record_;
    tab_.m_changedScanner = &changed_;
    tab_.m_hysteresis = true;
    changed_ = 0;
    record_.length_x = c.lengthX;
    record_.calibration.values[kCalHysteresisX] = 1.5f;
    record_.calibration.values[kCalHysteresisY] = 1.5f;
    tab_.m_seriesLines = {"X 1 kept", "Hysteresis (x,y): 9 9"};
    tab_.AppendPoint(c.x0, c.y0, 1, 1, 0);
    tab_.AppendPoint(c.x1, c.y1, 2, 1, 0);
    tab_.ComputeHysteresis();
    EXPECT_FLOAT_EQ(record_.calibration.values[kCalHysteresisX], c.expectX) << c.x0;
    EXPECT_FLOAT_EQ(record_.calibration.values[kCalHysteresisY], c.expectY) << c.x0;
    EXPECT_EQ(changed_ == 1, c.raised);
    EXPECT_EQ(tab_.m_seriesLines[1], c.line);
  }
  // One point serves as both: 0 and 0.
  tab_ = CalFactorTabulator{};
  tab_.m_record = &record_;
  tab_.m_hysteresis = true;
  record_.length_x = 10;
  // With a single point the difference is 50 - 50 on both axes. The list is empty here, so the
  // hysteresis line is appended instead of replaced.
  tab_.AppendPoint(50, 50, 1, 1, 0);
  tab_.ComputeHysteresis();
  EXPECT_EQ(tab_.m_seriesLines, (std::vector<std::string>{"Hysteresis (x,y): 0.000000 0.000000"}));
}

TEST_F(CalFactorTabulatorTest, ClearPointRenumbersAndRefits)
{
  tab_.m_axis = 'X';
  tab_.m_series = 1;
  tab_.ApplyAxis();
  tab_.m_gridSpacing = 1.0f;
  const std::vector<float> grid = QuadraticGrid();
  tab_.AppendPoint(99.0f, 0, 9, 1, 0);  // a stray click
  for (int i = 0; i < 4; ++i) tab_.AppendPoint(grid[i], 0, i, 1, 0);
  tab_.m_seriesLines = {"X 1 stale", "X 2 other series"};
  // The index counts from 0 while the printed numbers count from 1. Removing the stray point
  // leaves four, just enough for a fit; the old line of series 1 goes away and the new one is
  // added at the end, behind the other series.
  tab_.ClearPoint(0);
  // Renumbered from 1; positions with two decimals, then column, row and buffer.
  EXPECT_EQ(tab_.m_pointLines,
            (std::vector<std::string>{
                " 1     0.00     0.00        0        1        0", " 2     5.80     0.00        1        1        0",
                " 3     9.27     0.00        2        1        0", " 4    12.00     0.00        3        1        0"}));
  EXPECT_EQ(tab_.m_seriesLines, (std::vector<std::string>{"X 2 other series", kListedGridSeries1}));

  // Emptying the list also removes the line of the selected series, since no points support it any
  // more. Lines of other series stay.
  tab_.ClearList();
  EXPECT_TRUE(tab_.m_pointLines.empty());
  EXPECT_EQ(tab_.m_seriesLines, (std::vector<std::string>{"X 2 other series"}));
}

TEST_F(CalFactorTabulatorTest, PlacedPointRunsTheFitsAndTellsTheDialog)
{
  // PlaceCalibrationGridPoint works on the global tabulator and not on the fixture's tab_, so the
  // global one is reset and prepared here.
  g_calFactorTabulator = CalFactorTabulator{};
  CalFactorTabulator& t = g_calFactorTabulator;
  t.m_record = &record_;
  t.m_axis = 'X';
  t.m_series = 3;
  t.ApplyAxis();
  t.m_gridSpacing = 1.0f;
  ResetAllServices();
  const std::vector<float> grid = QuadraticGrid();
  for (int i = 0; i < 4; ++i) PlaceCalibrationGridPoint(grid[i], 0, i, 1, 0);
  // One notice for each placed point, including the first three that cannot be fitted yet, because
  // the point list has changed as well.
  EXPECT_EQ(DataServicesStandInObject().CallCount("CalFactorListsChanged"), 4);
  ASSERT_EQ(t.m_seriesLines.size(), 1u);
  EXPECT_EQ(t.m_seriesLines[0].substr(0, 4), "X 3 ");
}

}  // namespace
}  // namespace quorra::test
