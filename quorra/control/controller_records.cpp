/*
 * Turns program settings into the numbered-slot records the controller takes. A caller snapshots
 * the shared inputs with CurrentControllerSettingsInputs and passes them to the builders that need
 * them; the rest comes from globals, chiefly the buffer table and g_currentBuffer. The slot number
 * and the choice of SetInt or SetFloat form the layout, so neither can change alone. Nothing is
 * sent here, and BuildDataSourceList is the one builder that also changes program state.
 */
#include "control/controller_records.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "control/controller_state.h"
#include "control/sps_grid_data.h"
#include "data/buffer_banks.h"
#include "data/controller_definition.h"
#include "data/microscope_file.h"
#include "spectroscopy/spectroscopy_page.h"
#include "spectroscopy/spectroscopy_sweep_definition.h"

namespace quorra {

namespace {

// Positions in the IoCalibrationTable.
enum IoIndex : int {
  kRefdacOffset = 0,
  kRefdacGain = 1,
  // Each ADC entry names an offset, with its gain in the next position.
  kAuxAdc3 = 2,
  kAuxAdc2 = 4,
  kAuxAdc1 = 6,
  kAuxAdc4 = 8,
  kServoAdc = 10,
  // Separate runs from here: eight offsets at 13 to 20, eight gains at 21 to 28, then four DAC
  // offsets and four gains up to 36.
  kAuxInOffsets = 13,
  kAuxInGains = 21,
  kAuxDacOffsets = 29,
  kAuxDacGains = 33,
};

constexpr float kAdcScale = 3276.7f;

float Cal(const BufferRecord& r, int n)
{
  return r.calibration.values[n];
}

float DegreesTan(float degrees)
{
  return std::tan(degrees * 3.14159265358979323846 / 180.0);
}

// Casting an out-of-range float is undefined, so the ends saturate, while NaN and infinities give
// 0. Otherwise it cuts toward zero: -2.9 gives -2.
int32_t Truncate(float v)
{
  if (!std::isfinite(v)) return 0;
  if (v >= 2147483647.0f) return INT32_MAX;
  if (v <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// Expects a selector already passed through ReplaceBiasSelector; '1' is not recognised here.
bool IsBiasOutput(int32_t selector)
{
  return selector == '0' || selector == '7';
}

}  // namespace

ControllerSettingsInputs CurrentControllerSettingsInputs()
{
  ControllerSettingsInputs in{};
  // Stops the build if the table and the array drift apart, which would make the copy overrun or
  // fall short.
  static_assert(sizeof in.ioCalibration == sizeof g_ioCalibration);
  std::memcpy(in.ioCalibration, &g_ioCalibration, sizeof in.ioCalibration);
  in.deflectGain = g_deflectionGain;
  in.biasTargetOption = g_corvan2Electronics;
  return in;
}

// Also gives 0 when the quotient overflows, so an unset calibration yields 0 and not an infinity
// in a record.
float SafeDivide(float a, float b)
{
  if (b == 0.0f || !std::isfinite(b)) return 0.0f;
  float q = a / b;
  return std::isfinite(q) ? q : 0.0f;
}

// Rewrites '1' alone, and looks at the current buffer, not the one a sweep names.
int32_t ReplaceBiasSelector(int32_t selector, const ControllerSettingsInputs& in)
{
  if (selector != '1') return selector;
  if (in.biasTargetOption && BufferAt(g_currentBuffer).BiasAppliedTo == 1) return '7';
  return '0';
}

ApproachRecord BuildApproachDefinition(int32_t direction, int32_t command, const ControllerSettingsInputs& in)
{
  const float* p = g_approachParameters[0].values;
  ApproachRecord r;
  r.SetFloat(0, p[0]);
  float speed = p[1];
  // Limits are reached at p[1] = 5: 5 * 409.4 = 2047, and 2 gives 818.8.
  if (p[0] == 3.0f) speed = std::clamp(p[1] * 409.4f, -2047.0f, 2047.0f);  // DC motor
  r.SetFloat(1, speed);
  r.SetFloat(2, p[2]);
  r.SetFloat(3, p[3]);
  r.SetFloat(4, in.deflectGain);
  // Parameters 4, 5 and 12 are not sent.
  const int rest[7] = {6, 7, 8, 9, 10, 11, 13};
  for (int i = 0; i < 7; ++i) r.SetFloat(5 + i, p[rest[i]]);
  r.SetFloat(12, SafeDivide(p[14] * 10.0f, Cal(BufferAt(g_currentBuffer), kCalZSens)));
  r.SetFloat(13, p[15]);
  r.SetInt(14, direction);
  r.SetInt(15, command);
  return r;
}

BufferParamsRecord BuildBufferParameters(int buffer, const ControllerSettingsInputs& in)
{
  const BufferRecord& b = BufferAt(buffer);
  const BufferRecord& r0 = BufferAt(0);
  const ScanSettings& s = g_scanSettings;
  const float* io = in.ioCalibration;
  BufferParamsRecord r;
  r.SetInt(0, 0);
  // Slots 1 to 17 take these calibration values in order; for example value 12 lands in slot 11.
  const int calibration[17] = {0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 12, 16, 17, 21, 22, 25, 26};
  for (int i = 0; i < 17; ++i) r.SetFloat(1 + i, Cal(b, calibration[i]));
  // The mode comes from buffer 0, whichever buffer is being described.
  int32_t mode = 'A';
  if (r0.op_mode == 'S')
    mode = 'S';
  else if (r0.op_mode == 'A' && r0.sub_mode == 'M')
    mode = 'M';
  r.SetInt(18, mode);
  float stop = s.pzd_stop_na;
  // A zero conversion leaves the stop value undivided, where SafeDivide would turn it into 0.
  if (r0.op_mode == 'S' && Cal(r0, kCalConversion) != 0.0f) stop /= Cal(r0, kCalConversion);
  if (g_stmMode) stop = std::fabs(stop);
  r.SetFloat(19, stop);
  r.SetInt(20, s.auto_optimize ? s.auto_optimize_period : 0);
  r.SetInt(21, b.op_mode == 'S' ? b.stm_log_on : 0);
  r.SetInt(22, g_stmMode);
  // Slope as a share of the Z range: 45 degrees over range_x 100, with sensitivity 10 and range_z
  // 10, gives 100 / 100 = 1.
  const float zScale = Cal(b, kCalZSens) * b.range_z;
  r.SetFloat(23, SafeDivide(DegreesTan(b.tilt_angle_zx) * b.range_x, zScale));
  r.SetFloat(24, SafeDivide(DegreesTan(b.tilt_angle_zy) * b.range_y, zScale));
  r.SetInt(25, s.Smooth_bias_ad);
  r.SetInt(26, g_scopeTraceSelector);
  r.SetInt(27, s.scope_hrz_div);
  r.SetFloat(28, io[kRefdacOffset] * kBiasDacScale);
  r.SetFloat(29, io[kRefdacGain]);
  const int inputs[5] = {kAuxAdc3, kAuxAdc2, kAuxAdc1, kAuxAdc4, kServoAdc};
  for (int i = 0; i < 5; ++i) {
    // Offsets are scaled, gains are not: an offset of 0.01 is sent as 32.767. The five pairs fill
    // slots 30 to 39.
    r.SetFloat(30 + 2 * i, io[inputs[i]] * kAdcScale);
    r.SetFloat(31 + 2 * i, io[inputs[i] + 1]);
  }
  return r;
}

std::array<CalibrationCall, 12> BuildCalibrationCalls(const ControllerSettingsInputs& in)
{
  std::array<CalibrationCall, 12> calls{};
  const float* io = in.ioCalibration;
  for (int i = 0; i < 8; ++i) calls[i] = {16 + i, io[kAuxInOffsets + i], io[kAuxInGains + i]};
  // k = 3 fills calls[9] with code 103, offset 30 and gain 34 of the table.
  for (int k = 2; k <= 5; ++k) calls[8 + k - 2] = {100 + k, io[kAuxDacOffsets + k - 2], io[kAuxDacGains + k - 2]};
  return calls;
}

// Four blocks of 30 slots, so MaxBuffers must not exceed 30 or they overlap.
DataSourceListRecord BuildDataSourceList()
{
  int first = 0;
  FindGroupFirstBuffer(g_currentBuffer, first);
  const int last = first + GetGroupSize(g_currentBuffer);  // one past the group
  const BufferRecord& r0 = BufferAt(0);
  const SpectroscopyPage* page = g_spectroscopyPages[0];
  const bool scanning = LoadScanning() != 0;
  DataSourceListRecord r;
  for (int i = 0; i < MaxBuffers; ++i) {
    BufferRecord& b = *g_bufferTable[i];
    const bool member = i >= first && i < last;
    const int32_t mode = b.source_mode;
    // Buffers outside the current group get -1, and mode 24 is sent as 9; the tests below still
    // use the raw mode.
    r.SetInt(i, !member ? -1 : (mode == 24 ? 9 : mode));
    r.SetInt(30 + i, b.next_collect_mode);
    // During a scan the buffer adopts the mode just written to the record, so building the list
    // has a side effect.
    if (scanning) b.collect_mode = b.next_collect_mode;
    // With a maximum bias of 5, a tip bias of 1.5 becomes 3. Group members in modes 3 and 4
    // replace this with their modulation.
    float m = SafeDivide(10.0f, Cal(r0, kCalMaxBias)) * b.tip_bias;
    if (member && mode == 3)
      m = b.modulation;
    else if (member && mode == 4)
      m = SafeDivide(b.modulation, Cal(r0, kCalZSens));
    r.SetFloat(60 + i, m);
    float h = 0.0f;
    if (member) {
      if (mode == 4) {
        h = SafeDivide(b.modulationHigh, Cal(r0, kCalZSens));
      } else if (mode == 9 || mode == 24) {
        if (page && std::strcmp(page->profileName, "force") == 0)
          h = 5.0f;
        else if (page && std::strcmp(page->profileName, "IS") == 0)
          h = 1.0f;
      } else {
        h = b.modulationHigh;
      }
    }
    r.SetFloat(90 + i, h);
  }
  return r;
}

TipPositionList BuildTipPositions()
{
  // The 16-bit casts keep a negative x out of the y half: x = -1, y = 2 gives 0x0002FFFF.
  auto pack = [](int32_t x, int32_t y) {
    return static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16) | static_cast<uint16_t>(x));
  };
  TipPositionList r;
  int from = 0;
  // In this mode 9999 and the grid size take the places of stored points 0 and 1; points 2 to 25
  // follow as usual.
  if (g_spsDataArray.points && g_spsDataArray.placementMode == 11 && g_spsDataArray.gridSize > 0) {
    r.SetInt(0, pack(9999, 0));
    r.SetInt(1, pack(g_spsDataArray.gridSize, 0));
    from = 2;
  }
  for (int i = from; i < 26; ++i) r.SetInt(i, pack(g_storedPoints[i].x, g_storedPoints[i].y));
  return r;
}

namespace {
PulseRecord Pulse(float amplitude, float duration, float level, int32_t output, int32_t flag)
{
  PulseRecord r;
  r.SetFloat(0, amplitude);
  r.SetInt(1, Truncate(duration));
  r.SetFloat(2, level);
  r.SetInt(3, output);
  r.SetInt(4, flag ? 1 : 0);
  return r;
}
float CurrentZSensitivity()
{
  return Cal(BufferAt(g_currentBuffer), kCalZSens);
}
}  // namespace

PulseRecord BuildTipPulse(float duration, float amplitude)
{
  return Pulse(amplitude, duration, 0.0f, 3, 0);
}

// The flag is set even when dz or the sensitivity is zero and the level is therefore 0.
PulseRecord BuildZPulse(float duration, float dz)
{
  return Pulse(0.0f, duration, SafeDivide(dz, CurrentZSensitivity()), -1, 1);
}

PulseRecord BuildPulse(int32_t output, float duration, float amplitude, float dz, const ControllerSettingsInputs& in)
{
  if (in.biasTargetOption && (output == 3 || output == 9)) amplitude = -amplitude;
  // The flag follows the requested dz, not the converted level.
  return Pulse(amplitude, duration, SafeDivide(dz, CurrentZSensitivity()), output, dz != 0.0f);
}

FastPlotRecord BuildFastPlotDefinition(const SpectroscopySweepDefinition& d, const ControllerSettingsInputs& in)
{
  FastPlotRecord r;
  r.SetInt(0, d.command);
  r.SetInt(1, d.inputChannel);
  r.SetInt(2, ReplaceBiasSelector(d.outputChannel, in));
  r.SetInt(3, d.reverse);
  r.SetInt(4, d.secondChannel);
  r.SetInt(5, d.zMode);
  r.SetInt(6, d.thirdChannel);
  r.SetInt(7, Truncate(d.buffer));
  r.SetInt(8, Truncate(d.averagingMode));
  r.SetInt(9, Truncate(d.averages));
  r.SetInt(10, Truncate(d.points));
  // Tests the selector as given, so '1' is included: it becomes '0' or '7' in slot 2.
  const bool negate =
      in.biasTargetOption && (d.outputChannel == '1' || d.outputChannel == '0' || d.outputChannel == '7');
  r.SetFloat(11, negate ? -d.start : d.start);
  r.SetFloat(12, negate ? -d.end : d.end);
  r.SetInt(13, Truncate(d.timePerPoint));
  r.SetInt(14, Truncate(d.repeat));
  r.SetInt(15, d.averagingWord);
  r.SetFloat(16, d.dz);
  r.SetInt(17, d.feedback);
  r.SetInt(18, d.pre_sweep_dly);
  r.SetInt(19, d.thirdInputCode);
  return r;
}

SlowPlotRecord BuildSlowPlotDefinition(const SpectroscopySweepDefinition& d, const ControllerSettingsInputs& in)
{
  const int32_t out1 = ReplaceBiasSelector(d.outputChannel, in);
  const int32_t out2 = ReplaceBiasSelector(d.secondChannel, in);
  float start = d.start, end = d.end;
  if (d.reverse == 1) SwapFloats(start, end);
  float w7 = d.repeat;
  // The second output covers the first one's span from w7: 1 to 3 with w7 = 0.5 ends at 2.5, or at
  // -1.5 with biasTargetOption. This must precede the sign changes below, which would reverse the
  // span.
  float w8 = in.biasTargetOption ? start - end + w7 : end - start + w7;
  if (in.biasTargetOption && IsBiasOutput(out1)) {
    start = -start;
    end = -end;
  }
  if (in.biasTargetOption && IsBiasOutput(out2)) {
    w7 = -w7;
    w8 = -w8;
  }
  SlowPlotRecord r;
  r.SetInt(0, d.command);
  r.SetInt(1, out1);
  r.SetInt(2, out2);
  r.SetInt(3, d.thirdChannel);
  r.SetInt(4, d.inputChannel);
  r.SetFloat(5, start);
  r.SetFloat(6, end);
  r.SetFloat(7, w7);
  r.SetFloat(8, w8);
  // Uses whole points, matching slot 11: 100.7 points at 0.5 each give 50.
  r.SetFloat(9, static_cast<float>(Truncate(d.points)) * d.timePerPoint);
  r.SetInt(10, Truncate(d.buffer));
  r.SetInt(11, Truncate(d.points));
  return r;
}

}  // namespace quorra
