/*
 * Converts 16-bit sample codes to physical values and back, and names the unit those values carry.
 * Both directions test in the same order: percent pictures first, then heights, currents and the
 * remaining types, so a formula changed in one needs the matching change in the other. The display
 * window is stored in physical values; it passes through the inverse conversion to give the low
 * code and the scale that rendering applies to each sample. Height conversions also depend on the
 * shared g_heightDivisor, which must be set before they run.
 */
#include "display/sample_values.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "data/buffer_banks.h"
#include "data/buffer_record.h"
#include "display/length_unit.h"
#include "spectroscopy/page_actions.h"
#include "spectroscopy/services.h"

namespace quorra {

float g_heightDivisor = 1.0f;

namespace {

// Full scale of height data in Angstrom: twice the Z sensitivity times the servo range.
double HeightFullScale(const BufferRecord& r)
{
  return 2.0 * r.calibration.values[kCalZSens] * r.servo_range;
}

// A zero scale (from a file or a missing page) must not divide.
double NonZero(double scale)
{
  return scale != 0.0 ? scale : 1.0;
}

double ElectrochemistryRange()
{
  return NonZero(std::fabs(ElectrochemistryPageScale()));
}

bool IsCurrentType(int32_t type)
{
  return type == 2 || type == 3 || type == 4 || type == 6 || type == 15;
}

// Truncation toward zero into a code; values beyond the 32-bit range (a zero calibration) saturate.
int32_t TruncToCode(double v)
{
  // NaN comes first because it fails both comparisons below and would reach the cast, which is
  // undefined for it; 0/0 from a zero full scale ends here as code 0.
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return 2147483647;
  if (v <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(v);
}

void CopyUnit(char* unit, const char* text)
{
  // strncpy writes no terminator when the text has 15 or more characters, so the last byte is set
  // by hand; `unit` must hold 16 bytes.
  std::strncpy(unit, text, 15);
  unit[15] = 0;
}

}  // namespace

void RawToValue(const BufferRecord& r, int32_t dataType, int32_t code, float& value, int signedCode)
{
  // With signedCode 0, code -1 is read as 65535; with 1 it stays -1.
  const double c = signedCode ? code : (code & 0xFFFF);
  double v;
  if (r.fft_flag == 1) {
    v = c * 100.0 / 65536.0;
  } else if (IsHeightType(dataType)) {
    const double zf = HeightFullScale(r);
    // Derivative codes are differences centred on 32768, so with a full scale of 1000 code 32768
    // gives 0; as a plain height it gives 500, or 31.25 with a divisor of 1/16.
    v = r.drawmode == 3 ? (c - 32768.0) * zf / 65536.0 : c * zf / 65536.0 * g_heightDivisor;
  } else if (IsCurrentType(dataType)) {
    // Code 32768 is zero; with a conversion of 1, code 49152 gives 16384 / 65536 * 20 = 5.
    v = (c - 32768.0) / 65536.0 * (r.calibration.values[kCalConversion] * 20.0);
  } else if (dataType == 7) {
    v = c / 3276.8;
  } else if (dataType == 11) {
    v = c;
  } else if (dataType == 12) {
    v = (c - 32768.0) / ElectrochemistryRange();
  } else if (dataType == kScriptDataType) {
    const double fac = NonZero(r.ExSourceZFac);
    v = r.ExSourceZBiP ? (c - 32768.0) / fac : c / fac;
  } else {
    v = (c - 32768.0) / 3276.8;
  }
  value = static_cast<float>(v);
}

int32_t ValueToRaw(const BufferRecord& r, float value)
{
  const double v = value;
  const int32_t type = r.source_mode;
  if (r.fft_flag == 1) return TruncToCode(v * 655.36);
  if (IsHeightType(type)) {
    const double zf = HeightFullScale(r);
    if (r.drawmode == 3) return TruncToCode(v * 65536.0 / zf + 32768.0);
    return TruncToCode(v * 65536.0 / zf / g_heightDivisor);
  }
  if (IsCurrentType(type)) return TruncToCode(v * 65536.0 / (r.calibration.values[kCalConversion] * 20.0) + 32768.0);
  switch (type) {
    case 7:
      return TruncToCode(v * 3276.8);
    case 11:
      return TruncToCode(v);
    case 12:
      return TruncToCode(ElectrochemistryRange() * v + 32768.0);
    case kScriptDataType:
      return TruncToCode(v * r.ExSourceZFac + (r.ExSourceZBiP ? 32768.0 : 0.0));
    default:
      return TruncToCode(v * 3276.8 + 32768.0);
  }
}

int32_t ValueToRawCode(const BufferRecord& r, uint32_t valueBits)
{
  float value;
  // Copies the bit pattern, so 0x3F800000 becomes 1.0; a cast would convert the integer's numeric
  // value instead.
  std::memcpy(&value, &valueBits, sizeof value);
  return ValueToRaw(r, value);
}

int IsHeightData(const BufferRecord& r)
{
  return IsHeightType(r.source_mode) && r.fft_flag != 1 ? 1 : 0;
}

// Height data keep their display window divided by the Z gain factor.
static double WindowFactor(const BufferRecord& r)
{
  return IsHeightData(r) ? r.z_unit_factor : 1.0;
}

int32_t DisplayLowRaw(const BufferRecord& r)
{
  return ValueToRaw(r, static_cast<float>(r.co_window_lo * WindowFactor(r)));
}

int32_t DisplayHighRaw(const BufferRecord& r)
{
  return ValueToRaw(r, static_cast<float>(r.co_window_hi * WindowFactor(r)));
}

float DisplayScale(const BufferRecord& r)
{
  const int32_t high = DisplayHighRaw(r);
  const int32_t low = DisplayLowRaw(r);
  if (high == low) return 242.0f;
  // Codes 10000 to 34200 give 0.01, so code 22100 lands on index 121. Subtracting as double avoids
  // overflow when the ends are saturated codes.
  return static_cast<float>(242.0 / (static_cast<double>(high) - low));
}

void GetBufferUnits(const BufferRecord& r, float& value, char* unit)
{
  if (r.fft_flag == 1) {
    CopyUnit(unit, "%");
    return;
  }
  const bool derivative = r.drawmode == 3;
  const int32_t type = r.source_mode;
  if (IsHeightType(type)) {
    if (derivative)
      CopyUnit(unit, "  ");
    else
      FormatLengthUnit(value, unit);
    return;
  }
  const bool afm = r.op_mode == 'A';
  std::string text;
  switch (type) {
    case 2:
    case 6:
    case 15:
      text = afm ? "nm" : "nA";
      break;
    case 3:
      text = afm ? "V/V" : "nA/V";
      break;
    case 4:
      text = afm ? "V/\xC5" : "nA/\xC5";
      break;
    case 11:
      text = "cnts";
      break;
    case 12:
      text = spectroscopy().ElectrochemistryUnitText();
      break;
    case kScriptDataType:
      // The length is bounded by the field's size, so a unit that fills it without a terminator is
      // still read correctly.
      text.assign(r.ExSourceZUnit, strnlen(r.ExSourceZUnit, sizeof r.ExSourceZUnit));
      break;
    default:
      text = "V";
      break;
  }
  if (derivative) text += "/nm";
  CopyUnit(unit, text.c_str());
}

void GetBufferUnitsByIndex(int buffer, float& value, char* unit)
{
  // Cleared first, so an invalid index or empty slot yields an empty text.
  unit[0] = 0;
  if (buffer < 0 || buffer >= kBufferRecordCount || !g_bufferTable[buffer]) return;
  GetBufferUnits(*g_bufferTable[buffer], value, unit);
}

void GetBufferUnitText(int buffer, char* unit)
{
  float value = 1.0f;
  GetBufferUnitsByIndex(buffer, value, unit);
}

const int32_t* LogarithmicCodes()
{
  // Built once, on the first call; the pointer stays valid afterwards. Code 10 gives 2302, and
  // code 0 keeps its initial 0 because its logarithm is not finite.
  static const std::vector<int32_t> table = [] {
    std::vector<int32_t> t(65536, 0);
    for (int code = 1; code < 65536; ++code)
      t[size_t(code)] = static_cast<int32_t>(1000.0 * std::log(static_cast<double>(code)));
    return t;
  }();
  return table.data();
}

}  // namespace quorra
