// Sample codes read as physical values with their units, and back.
#include <cstring>
#include <string>

#include "data/buffer_record.h"
#include "rendering_test_support.h"

namespace quorra::test {
namespace {

// One row of the table: the settings that decide how a code is read, then the value and unit
// expected from it.
struct ValueCase {
  const char* name;
  int32_t type;
  char mode;  // 'S' or 'A'
  int32_t drawmode;
  uint8_t percent;
  int32_t code;
  float value;       // RawToValue of the code
  std::string unit;  // GetBufferUnits of that value
  float shown;       // the value in that unit
};

class SampleValueTest : public RenderingTest {
 protected:
  // Sets every calibration field for each row, whatever its type, so a row differs only in type,
  // mode, draw mode, percent flag and code. The single sample does not matter, because the tests
  // pass their codes directly.
  BufferRecord& Record(const ValueCase& c)
  {
    BufferRecord& r = Buffer(0, 1, {0}, 0, 1);
    r.source_mode = c.type;
    r.op_mode = c.mode;
    r.drawmode = c.drawmode;
    r.fft_flag = c.percent;
    r.calibration.values[kCalZSens] = 10.0f;  // height full scale 2 x 10 x 4 = 80 A
    r.servo_range = 4.0f;
    r.calibration.values[kCalConversion] = 0.5f;  // currents over +-5
    r.ExSourceZFac = 100.0f;
    r.ExSourceZBiP = 1;
    CopyText(r.ExSourceZUnit, "mV");
    return r;
  }
};

TEST_F(SampleValueTest, CodesReadByDataTypeWithTheirUnits)
{
  // Unipolar types scale the code over 65536: height 16384 gives 80 x 16384 / 65536 = 20. Bipolar
  // ones count from 32768: current 49152 gives 5 x 16384 / 32768 = 2.5, and the script source
  // (33768 - 32768) / 100 = 10. The percent row has type 1 like height, so the flag outranks the
  // type.
  const ValueCase cases[] = {
      {"percent", 1, 'S', 0, 1, 32768, 50.0f, "%", 50.0f},
      {"height", 1, 'S', 0, 0, 16384, 20.0f, " \xC5", 20.0f},
      {"height derivative", 9, 'S', 3, 0, 49152, 20.0f, "  ", 20.0f},
      {"current STM", 2, 'S', 0, 0, 49152, 2.5f, "nA", 2.5f},
      {"current AFM", 6, 'A', 0, 0, 16384, -2.5f, "nm", -2.5f},
      {"dI/dV", 3, 'S', 0, 0, 32768, 0.0f, "nA/V", 0.0f},
      {"dI/ds AFM", 4, 'A', 0, 0, 32768, 0.0f, "V/\xC5", 0.0f},
      {"voltage", 7, 'S', 0, 0, 32768, 10.0f, "V", 10.0f},
      {"bipolar voltage", 8, 'S', 0, 0, 49152, 5.0f, "V", 5.0f},
      {"bipolar derivative", 13, 'S', 3, 0, 49152, 5.0f, "V/nm", 5.0f},
      {"counts", 11, 'S', 0, 0, 4464, 4464.0f, "cnts", 4464.0f},
      {"script bipolar", 99, 'S', 0, 0, 33768, 10.0f, "mV", 10.0f},
      {"other", 5, 'S', 0, 0, 49152, 5.0f, "V", 5.0f},
  };
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(c.name);
    BufferRecord& r = Record(c);
    float value = 0.0f;
    RawToValue(r, c.type, c.code, value, 0);
    EXPECT_FLOAT_EQ(value, c.value);
    // The way back takes no type argument; it relies on the source_mode that Record stored.
    EXPECT_EQ(ValueToRaw(r, c.value), c.code);
    char unit[16];
    GetBufferUnits(r, value, unit);
    EXPECT_EQ(std::string(unit), c.unit);
    EXPECT_FLOAT_EQ(value, c.shown);
  }
}

TEST_F(SampleValueTest, SignedFlagKeepsCodesOutsideSixteenBits)
{
  ValueCase counts{"counts", 11, 'S', 0, 0, 0, 0, "", 0};
  BufferRecord& r = Record(counts);
  float value = 0.0f;
  // Without the flag only the low 16 bits count: 70000 - 65536 = 4464.
  RawToValue(r, 11, 70000, value, 0);
  EXPECT_EQ(value, 4464.0f);
  RawToValue(r, 11, 70000, value, 1);
  EXPECT_EQ(value, 70000.0f);
  // Height values shrink with the reduced Z range.
  g_heightDivisor = 0.0625f;
  // Despite its name the divisor multiplies here: 20 x 0.0625 = 1.25.
  RawToValue(r, 1, 16384, value, 0);
  EXPECT_FLOAT_EQ(value, 20.0f * 0.0625f);
  // Record left type 11 here, and ValueToRaw reads the type from the record.
  r.source_mode = 1;
  EXPECT_EQ(ValueToRaw(r, 20.0f * 0.0625f), 16384);
  // The divisor is global, so it goes back to 1 for later readings.
  g_heightDivisor = 1.0f;
}

TEST_F(SampleValueTest, DisplayWindowOfHeightDataInItsDisplayUnit)
{
  ValueCase height{"height", 1, 'S', 0, 0, 0, 0, "", 0};
  BufferRecord& r = Record(height);
  r.z_unit_factor = 10.0f;  // window kept in nm: 1 nm = 10 A = code 8192
  r.co_window_lo = 1.0f;
  r.co_window_hi = 3.0f;
  EXPECT_EQ(DisplayLowRaw(r), 8192);
  // 3 nm is code 24576, so the window spans 24576 - 8192 = 16384 codes for 242 colours.
  EXPECT_FLOAT_EQ(DisplayScale(r), 242.0f / 16384.0f);
  // A percent picture ignores the factor: 1 % and 3 %.
  r.fft_flag = 1;
  // 1 % of 65536 is 655.36, which becomes the whole code 655.
  EXPECT_EQ(DisplayLowRaw(r), 655);
}

}  // namespace
}  // namespace quorra::test
