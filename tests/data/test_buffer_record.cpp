// Record defaults, scan ranges and units, z ranges and the record copies.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "buffer_test_support.h"
#include "data/buffer_record.h"
#include "data/scan_settings.h"

namespace quorra::test {
namespace {

using RecordTest = BufferTest;

// Checks the values a buffer record starts with and the fields derived from them. Calibration
// values give the scan ranges, the ranges pick the units, and the data type with its flags gives
// the full z range that bounds the display window. Tests change the inputs of one record, call the
// function that derives the rest and compare the outcome. The last tests cover which fields travel
// when settings are copied between records or a loaded calibration is applied.
TEST_F(RecordTest, DefaultsOfRecordZeroAndTheLiveSettings)
{
  const BufferRecord& r = Buffer(0);
  struct Case {
    const char* what;
    double actual;  // every field widened to double
    double expected;
  } cases[] = {
      {"range_x = 2 x 210 V x 50", r.range_x, 21000.0},
      {"range_z = 0.02 x 100 x 210", r.range_z, 420.0},
      {"start_x half the range", r.start_x, 10500.0},
      {"start_y half the range", r.start_y, 10500.0},
      {"length_x 0.025 x range", r.length_x, 525.0},
      {"length_y equal to length_x", r.length_y, 525.0},
      {"z_bias half of max_z_volt", r.z_bias, 105.0},
      {"servo_range a tenth of max_z_volt", r.servo_range, 21.0},
      {"z shown in nm (4200 A)", r.z_unit_factor, 10.0},
      {"z_full_max = 2 x 10 x 21 / 10", r.z_full_max, 42.0},
      {"display window low", r.co_window_lo, 0.0},
      {"display window high", r.co_window_hi, 42.0},
      {"fit coefficient 0", r.fit_coefficients[0], 32767.0},
      {"rows", double(r.samples_y), 256},
      {"view3d_draw_mode", double(r.view3d_draw_mode), -2},
      {"ExSourceMode", double(r.ExSourceMode), -1},
      {"buffer count", double(g_bufferCount), 16},
      {"one-file saves", double(g_scanSettings.Combine_files), 1},
      {"binary samples", double(g_scanSettings.SaveAsASCII), 0},
      {"approach row 0 element 1", g_approachParameters[0].values[1], 50000.0},
  };
  // The comparison narrows both doubles to float, so values that a float cannot hold exactly still
  // match.
  for (const Case& c : cases) EXPECT_FLOAT_EQ(c.actual, c.expected) << c.what;
  EXPECT_STREQ(r.line_descript, "DBDBDBDB");
  EXPECT_STREQ(r.Date, "--.--.--");
  EXPECT_STREQ(r.z_unit, "nm");
  EXPECT_EQ(r.sub_mode, '0');
  // Every other record is its own group with 256 x 256 samples and record 0's calibration.
  EXPECT_EQ(Buffer(7).Group_id, 7);
  EXPECT_EQ(Buffer(27).tile_index, 7);
  // Initialisation reaches records far above the sixteen live buffers.
  EXPECT_FLOAT_EQ(Buffer(119).range_x, 21000.0f);
}

// range_x is 2 x P5 x 50 x P11 / 100, so 50 % gives 10500, while 0 % counts as 100 % for x. The z
// unit goes by 0.02 x P11 x P7 x 10 Angstrom: P7 = 5000 gives exactly 100000 and stays nm, 5001
// gives 100020 and becomes micrometres. A value equal to a limit keeps the smaller unit.
TEST_F(RecordTest, ScanRangeAndUnitRule)
{
  struct Case {
    float p11, p5, p7;
    float rangeX;
    const char* xUnit;
    float zFactor;
    const char* zUnit;
  } cases[] = {
      {100, 210, 210, 21000, "nm", 10, "nm"},    // full voltage, z 4200 A
      {50, 210, 210, 10500, "nm", 10, "nm"},     // half the voltage before the polynomial
      {0, 210, 210, 21000, "nm", 1, " \xc5"},    // 0 % uses the full voltage; range_z 0
      {100, 2000, 210, 200000, "nm", 10, "nm"},  // exactly 200000 stays nm
      {100, 2001, 210, 200100, "\xb5m", 10, "nm"},
      {100, 210, 5000, 21000, "nm", 10, "nm"},  // z exactly 100000 is nm
      {100, 210, 5001, 21000, "nm", 10000, "\xb5m"},
      {100, 210, 50, 21000, "nm", 1, " \xc5"},  // z exactly 1000 is Angstrom
  };
  for (const Case& c : cases) {
    BufferRecord& r = Buffer(1);
    // The rows share one record, so each sets all three inputs before the ranges are derived
    // again.
    r.calibration.values[kCalScanPercent] = c.p11;
    r.calibration.values[kCalMaxXVolt] = c.p5;
    r.calibration.values[kCalMaxZVolt] = c.p7;
    InitBufferScanRange(r);
    SCOPED_TRACE(testing::Message() << "P11 " << c.p11 << " P5 " << c.p5 << " P7 " << c.p7);
    EXPECT_FLOAT_EQ(r.range_x, c.rangeX);
    EXPECT_STREQ(r.x_unit, c.xUnit);
    EXPECT_FLOAT_EQ(r.z_unit_factor, c.zFactor);
    EXPECT_STREQ(r.z_unit, c.zUnit);
  }
}

// Heights span 42, which drawmode 3 splits into -21 to 21 and the low Z-voltage range divides by
// 16 to 2.625. Script data spans 65536 / 2 = 32768 at two codes per unit, and its bipolar form
// reaches (32768 - 1) / 2 = 16383.5 to either side.
TEST_F(RecordTest, ZRangeByDataType)
{
  struct Case {
    const char* what;
    int type;
    int fft;
    int drawmode;
    int lowVe;
    float exFac;
    int exBip;
    float lo, hi;
  } cases[] = {
      {"height", 1, 0, 0, 0, 1, 0, 0, 42},
      {"height, derivative shown symmetric", 24, 0, 3, 0, 1, 0, -21, 21},
      {"height, low Z-voltage range", 9, 0, 0, 1, 1, 0, 0, 42.0f / 16},
      {"FFT whatever the type", 2, 1, 0, 0, 1, 0, 0, 100},
      {"preamplifier signal", 3, 0, 0, 0, 1, 0, -100, 100},
      {"unipolar", 7, 0, 0, 0, 1, 0, 0, 20},
      {"raw counts", 11, 0, 0, 0, 1, 0, 0, 65535},
      {"electrochemistry without its page", 12, 0, 0, 0, 1, 0, -10, 10},
      {"script data, 2 codes per unit", 99, 0, 0, 0, 2, 0, 0, 32768},
      {"script data, bipolar", 99, 0, 0, 0, 2, 1, -16383.5f, 16383.5f},
      {"script data, zero scale from a file", 99, 0, 0, 0, 0, 0, 0, 65536},
      {"other", 40, 0, 0, 0, 1, 0, -10, 10},
  };
  for (const Case& c : cases) {
    BufferRecord& r = Buffer(2);
    r.source_mode = c.type;
    r.fft_flag = static_cast<uint8_t>(c.fft);
    r.drawmode = c.drawmode;
    r.low_Ve_range = static_cast<uint8_t>(c.lowVe);
    // A zero scale acts like 1 and gives 0 to 65536, which avoids a division by zero.
    r.ExSourceZFac = c.exFac;
    r.ExSourceZBiP = c.exBip;
    // Opened far beyond any full range before each call, so that both edges have to be cut and
    // nothing remains from the row before.
    r.co_window_lo = -1e9f;
    r.co_window_hi = 1e9f;
    ComputeBufferZRange(r);
    EXPECT_FLOAT_EQ(r.z_full_min, c.lo) << c.what;
    EXPECT_FLOAT_EQ(r.z_full_max, c.hi) << c.what;
    // A window wider than the full range is cut to it.
    EXPECT_FLOAT_EQ(r.co_window_lo, c.lo) << c.what;
    EXPECT_FLOAT_EQ(r.co_window_hi, c.hi) << c.what;
  }
}

TEST_F(RecordTest, DisplayWindowThatEndsUpEmptyRestartsAtTheMinimum)
{
  BufferRecord& r = Buffer(3);
  r.co_window_lo = 50.0f;  // above the full range of 0..42
  r.co_window_hi = 60.0f;
  // The upper edge is cut from 60 to 42 first, which leaves the lower edge of 50 above it, so the
  // lower edge falls back to the minimum.
  ComputeBufferZRange(r);
  EXPECT_FLOAT_EQ(r.co_window_hi, 42.0f);
  EXPECT_FLOAT_EQ(r.co_window_lo, 0.0f);
}

TEST_F(RecordTest, CopiesAndComparison)
{
  BufferRecord& a = Buffer(4);
  BufferRecord& b = Buffer(5);
  EXPECT_EQ(CompareScanParameters(a, b), 0);
  b.samples_x = 512;  // rows and columns are neither compared nor copied
  EXPECT_EQ(CompareScanParameters(a, b), 0);
  // Calibration takes part in the comparison, so two records can still differ after a copy that
  // leaves it out.
  b.calibration.values[30] = 1.0f;
  EXPECT_EQ(CompareScanParameters(a, b), 1);
  CopyScanParameters(a, b, false);
  EXPECT_EQ(CompareScanParameters(a, b), 1) << "calibration only with a full copy";
  CopyScanParameters(a, b, true);
  EXPECT_EQ(CompareScanParameters(a, b), 0);
  EXPECT_EQ(b.samples_x, 512);

  // Both flags are set, so the 0 found later can be neither copied from a nor left over in b.
  a.driftcorrectO = 1;
  b.driftcorrectO = 1;
  CopyText(a.buffername, "gold(111)");
  CopyDisplayParameters(a, b);
  EXPECT_EQ(b.driftcorrectO, 0) << "copying display parameters turns drift correction off";
  EXPECT_STREQ(b.buffername, "gold(111)");
}

TEST_F(RecordTest, LoadedCalibrationAppliesTheSeventeenScannerValuesOnly)
{
  CalibrationParameters loaded = Buffer(0).calibration;
  loaded.values[27] = 5.0f;  // CalFactor_C1 is not among the seventeen
  loaded.values[kCalXSens0] = 100.0f;
  ApplyCalibrationToBuffer(6, loaded);
  EXPECT_FLOAT_EQ(Buffer(6).calibration.values[27], 0.0f);
  // Applying a calibration also derives the ranges again: 2 x 210 x 100 = 42000, twice the
  // default, because the sensitivity went from 50 to 100.
  EXPECT_FLOAT_EQ(Buffer(6).range_x, 42000.0f);
  // Element 27 still differs, 5 against 0, but the comparison ignores it just as applying does.
  // Element 34 does count, so changing it breaks the match.
  EXPECT_EQ(GroupUsesLoadedCalibration(6, loaded), 1);
  loaded.values[34] = 1.0f;
  EXPECT_EQ(GroupUsesLoadedCalibration(6, loaded), 0);
}

}  // namespace
}  // namespace quorra::test
