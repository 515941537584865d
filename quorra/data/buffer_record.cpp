/*
 * Derives the scan ranges, z range and display window of an image buffer's record from its
 * calibration, and resets, compares and copies such records. Sensitivities and voltages in the
 * record go through ComputeScanRanges, which ends with the choice of units; ComputeBufferZRange
 * then turns data type, servo range and unit factor into full-scale limits and pulls the colour
 * window inside them. SetBufferDefaults fills the inputs first and runs that chain in the middle.
 * The two copy functions split the record between them: one carries scan settings, the other
 * display and source settings.
 */
#include "data/buffer_record.h"

#include <cmath>
#include <cstring>

#include "data/buffer_banks.h"
#include "data/calibration_file.h"
#include "data/scan_settings.h"
#include "spectroscopy/page_actions.h"

namespace quorra {

namespace {

// The position in this table is the calibration index, so entries must stay in step with
// CalibrationIndex: entry 9 is the conversion, entry 25 the x hysteresis. The spellings are file
// keys; a changed one no longer matches files already written.
const char* const kCalibrationKeys[36] = {
    "x_v_to_angs_0", "x_v_to_angs_1", "y_v_to_angs_0", "y_v_to_angs_1", "z_v_to_angs",  "max_x_volt",
    "max_y_volt",    "max_z_volt",    "Parameter_8",   "convers_coeff", "servo_sense",  "Parameter_11",
    "Parameter_12",  "z_ramp_ampl",   "z_ramp_step",   "Parameter_15",  "Parameter_16", "Parameter_17",
    "Parameter_18",  "Parameter_19",  nullptr,         "Parameter_21",  "Parameter_22", nullptr,
    nullptr,         "hysteresis_x",  "hysteresis_y",  "CalFactor_C1",  "CalFactor_C2", "CalFactor_D1",
    "CalFactor_D2",  "CalFactor_E1",  "CalFactor_E2",  "CalFactor_G1",  "CalFactor_G2", nullptr};

// The second-order sensitivities (indices 1 and 3) are zero, so the default ranges grow linearly
// with voltage. Index 11 is 100 percent, which leaves the voltages in ComputeScanRanges unreduced.
constexpr CalibrationParameters kDefaultCalibration = {{50.0f, 0,    50.0f,  0,    10.0f,  210.0f, 210.0f, 210.0f, 1.0f,
                                                        10.0f, 1.0f, 100.0f, 1.0f, 100.0f, 1.0f,   20.0f,  0,      1.0f,
                                                        0,     0,    0,      1.0f, 10.0f,  0,      0,      0,      0,
                                                        0,     0,    0,      0,    0,      0,      0,      0,      0}};

// Script-generated data carry their own code scale; a zero scale from a file must not divide.
float SafeCodeScale(float codesPerUnit)
{
  // With the substitute 1 the limits are the plain codes, -32767 to 32767 or 0 to 65536.
  return codesPerUnit != 0.0f ? codesPerUnit : 1.0f;
}

}  // namespace

const char* CalibrationKey(int n)
{
  // Callers have to test for nullptr both for an index outside 0..35 and for the unwritten values
  // inside it.
  return (n >= 0 && n < 36) ? kCalibrationKeys[n] : nullptr;
}

// The voltage span is twice the maximum, as the scanner swings to both sides, and the range is a
// quadratic in that span. With the defaults vx = 2 * 210 = 420, so range_x = 420 * 50 + 420 * 420
// * 0 = 21000, and range_z = 0.02 * 100 * 210 = 420. Units are chosen last because they depend on
// finished ranges.
void ComputeScanRanges(BufferRecord& r)
{
  const float* p = r.calibration.values;
  const float k = p[kCalScanPercent] * 0.01f;
  float vx = 2.0f * p[kCalMaxXVolt];
  float vy = 2.0f * p[kCalMaxYVolt];
  if (k != 1.0f) {
    vx *= (1.0f - k);
    vy *= (1.0f - k);
  }
  r.range_x = vx * p[kCalXSens0] + vx * vx * p[kCalXSens1];
  r.range_y = vy * p[kCalYSens0] + vy * vy * p[kCalYSens1];
  r.range_z = 0.02f * p[kCalScanPercent] * p[kCalMaxZVolt];
  ChooseBufferUnits(r);
}

// The z range divides by z_unit_factor, so the unit choice inside ComputeScanRanges has to be
// settled first.
void InitBufferScanRange(BufferRecord& r)
{
  ComputeScanRanges(r);
  ComputeBufferZRange(r);
}

// The maximum voltages (5 to 7) and the scan percentage (11) are not among the copied indices, so
// the new ranges combine loaded sensitivities with the record's own voltages. z_full_min and
// z_full_max keep their old values until ComputeBufferZRange runs.
void ApplyCalibrationToBuffer(int index, const CalibrationParameters& loaded)
{
  BufferRecord& r = *g_bufferTable[index];
  for (int n : kScannerCalibrationIndices) r.calibration.values[n] = loaded.values[n];
  ComputeScanRanges(r);
}

// The comparison is exact, which works because ApplyCalibrationToBuffer copies the floats
// unchanged. One differing value in one buffer decides the answer; values outside the scanner set
// may differ freely.
int GroupUsesLoadedCalibration(int index, const CalibrationParameters& loaded)
{
  int first = 0;
  FindGroupFirstBuffer(index, first);
  const int size = GetGroupSize(index);
  for (int b = first; b < first + size; ++b) {
    for (int n : kScannerCalibrationIndices) {
      if (g_bufferTable[b]->calibration.values[n] != loaded.values[n]) return 0;
    }
  }
  return 1;
}

// Places the start at half of each range. Both lengths come from range_x, which keeps the area
// square even when the y range differs: a range_x of 21000 gives 525 by 525. Servo range and z
// bias are only ever lowered here, to half and all of range_z.
void SetDefaultScanArea(BufferRecord& r)
{
  ChooseBufferUnits(r);
  r.start_x = 0.5f * r.range_x;
  r.length_x = r.length_y = 0.025f * r.range_x;
  r.start_y = 0.5f * r.range_y;
  if (r.servo_range > 0.5f * r.range_z) r.servo_range = 0.5f * r.range_z;
  if (r.z_bias > r.range_z) r.z_bias = r.range_z;
}

// The limits start at -10 to 10, which stays in force for source modes without a case of their
// own. A Fourier spectrum is tested first, since it is shown in percent whatever the source was.
void ComputeBufferZRange(BufferRecord& r)
{
  float lo = -10.0f;
  float hi = 10.0f;
  const float* p = r.calibration.values;
  if (r.fft_flag == 1) {
    lo = 0.0f;
    hi = 100.0f;
  } else if (IsHeightType(r.source_mode)) {
    // z_unit_factor must not be zero. With sensitivity 10, servo range 21 and factor 1, h is 210:
    // draw mode 3 gives -210 to 210, other modes 0 to 420, and low_Ve_range cuts that to 26.25.
    const float h = p[kCalZSens] * r.servo_range / r.z_unit_factor;
    if (r.drawmode == 3) {
      lo = -h;
      hi = h;
    } else {
      lo = 0.0f;
      hi = 2.0f * h;
      if (r.low_Ve_range) hi /= 16.0f;
    }
  } else {
    switch (r.source_mode) {
      case 2:
      case 3:
      case 4:
      case 6:
        // The absolute value keeps lo below hi when the conversion is negative; a conversion of 10
        // gives -100 to 100.
        hi = 10.0f * std::fabs(p[kCalConversion]);
        lo = -hi;
        break;
      case 7:
        lo = 0.0f;
        hi = 20.0f;
        break;
      case 11:
        lo = 0.0f;
        hi = 65535.0f;
        break;
      case 12: {
        const float scale = ElectrochemistryPageScale();
        // A zero page scale would divide by zero, so the -10 to 10 limits remain.
        if (scale != 0.0f) {
          hi = 32767.0f / std::fabs(scale);
          lo = -hi;
        }
        break;
      }
      case kScriptDataType: {
        const float fac = SafeCodeScale(r.ExSourceZFac);
        if (r.ExSourceZBiP) {
          lo = -32767.0f / fac;
          hi = 32767.0f / fac;
        } else {
          lo = 0.0f;
          hi = 65536.0f / fac;
        }
        break;
      }
      default:
        break;
    }
  }
  r.z_full_min = lo;
  r.z_full_max = hi;
  // The window only shrinks to fit the new limits and is not widened. If that leaves it empty, the
  // lower edge falls back to the full minimum: a window of 30 to 60 against limits 0 to 20 first
  // becomes 30 to 20, then 0 to 20. The negated test also catches NaN.
  if (hi < r.co_window_hi) r.co_window_hi = hi;
  if (r.co_window_lo < lo) r.co_window_lo = lo;
  if (!(r.co_window_lo < r.co_window_hi)) r.co_window_lo = lo;
}

// The result is in the record's z limits and window; maximum comes back as 0 and unit, which may
// be null, as an empty text.
void ComputeZRangeOfBuffer(BufferRecord& r, float& maximum, char* unit)
{
  maximum = 0.0f;
  if (unit) unit[0] = 0;
  ComputeBufferZRange(r);
}

// Also resets the caller's settings and the first global approach set, so it reaches beyond the
// record. The samples pointer and its handle are not written: nothing is allocated or freed here,
// whatever the new 256 by 256 size says.
void SetBufferDefaults(BufferRecord& r, ScanSettings& settings)
{
  settings = ScanSettings{};

  r.calibration = kDefaultCalibration;
  const float maxZ = r.calibration.values[kCalMaxZVolt];
  r.setpoint = 1.0f;
  r.time_constant = 10.0f;
  r.tip_bias = 0.5f;
  r.z_bias = 0.5f * maxZ;
  r.i_servo_gain = 5.0f;
  r.p_servo_gain = 0.0f;
  r.servo_range = 0.1f * maxZ;
  r.force_setpnt = 0.0f;
  r.BiasAppliedTo = 0;

  g_approachParameters[0] = kDefaultApproachParameters;

  r.buffer_index = 0;
  CopyText(r.buffername, "");
  r.op_mode = 0;
  r.sub_mode = '0';
  r.on_screen = 0;
  r.controller_enabled = 0;
  r.Group_id = 0;
  r.partial_data = 1;
  r.tile_index = 0;
  r.drawn_count = 0;
  r.valid_count = 0;
  r.fit_line_cache = -1;
  r.source_mode = 1;
  r.drawmode = 0;
  r.linefit_order = 0;
  r.fft_flag = 0;
  r.start_check_flag = 0;
  r.process_state = 0;
  r.low_Ve_range = 0;
  r.scale_mode = 0;
  r.display_offset = 0.0f;
  r.display_span = 0.0f;
  r.histogr_thresh = 25.0f;
  r.ExSourceMode = -1;
  CopyText(r.ExSourceLabel, "");
  CopyText(r.ExSourceZUnit, "");
  r.ExSourceZFac = 1.0f;
  r.ExSourceZBiP = 0;
  r.xy_unit_custom = 0;
  CopyText(r.xy_unit_text, "");
  r.view3d_height = 1.0f;
  r.view3d_z_scaling = 3.0f;
  r.view3d_lightfrac = 20.0f;
  r.view3d_heightfrac = 80.0f;
  for (int i = 0; i < 3; ++i) r.view3d_lightrot[i] = r.view3d_xyzrot[i] = 0.0f;
  r.view3d_resolution = 2;
  r.view3d_color_mode = 2;
  r.view3d_draw_mode = -2;
  r.view3d_draw_ax = 5;
  r.view3d_birds_view = 1;
  // Wide open, so that the clamping in ComputeBufferZRange has a defined window to work on. That
  // call also reads source_mode, drawmode, fft_flag, servo_range and z_unit_factor, which must
  // therefore be set above it.
  r.co_window_lo = -1e30f;
  r.co_window_hi = 1e30f;
  r.z_unit_factor = 1.0f;

  InitBufferScanRange(r);
  r.co_window_lo = r.z_full_min;
  r.co_window_hi = r.z_full_max;
  SetDefaultScanArea(r);

  r.Transient_dely = 100.0f;
  r.samples_y = 256;
  r.samples_x = 256;
  r.line_freq = 5.0f;
  r.y_mod_offset = 0.0f;
  r.y_mod_ampl = 1.0f;
  r.tilt_angle_zx = r.tilt_angle_zy = 0.0f;
  r.rt_smooth = r.rt_median = 0;
  r.collect_mode = r.next_collect_mode = 1;
  r.scan_dir = r.nextscan_dir = 0;
  r.modulation = 0.1f;
  r.modulationHigh = 0.2f;
  CopyText(r.line_descript, "DBDBDBDB");
  r.scan_rot = 0.0f;
  r.square_scan = 1;
  r.stm_log_on = 1;
  CopyText(r.Date, "--.--.--");
  CopyText(r.time, "--:--:--");
  r.image_id_ole = r.image_id_alt = 0.0;
  r.Input_filter = 0.0f;
  r.Prog_inp_gain = 0;
  r.driftcorrectO = 0;
  r.driftcorrectX = r.driftcorrectY = 0.0f;
  r.DisplayTiltX = r.DisplayTiltY = 0.0f;
  for (int i = 0; i < 25; ++i) r.fit_terms_a[i] = r.fit_terms_b[i] = r.fit_coefficients[i] = 0.0f;
  r.fit_coefficients[0] = 32767.0f;
  r.smooth_scan = r.average_input = 0;
  std::memset(r.filter_history, 0, sizeof r.filter_history);
  r.filter_history_index = 0;
  r.frame_complete = 0;
  r.hist_equal = 0;
}

// Returns 1 at the first difference and 0 when all compared fields match. Floats are compared
// exactly, and a NaN counts as different. The fields compared are covered by a full
// CopyScanParameters together with CopyDisplayParameters, so a field added here needs a place in
// one of those.
int CompareScanParameters(const BufferRecord& a, const BufferRecord& b)
{
  if (a.tip_bias != b.tip_bias || a.source_mode != b.source_mode || a.next_collect_mode != b.next_collect_mode ||
      a.scan_dir != b.scan_dir || a.nextscan_dir != b.nextscan_dir || a.op_mode != b.op_mode ||
      a.Transient_dely != b.Transient_dely || a.start_x != b.start_x || a.length_x != b.length_x ||
      a.start_y != b.start_y || a.length_y != b.length_y || a.line_freq != b.line_freq ||
      a.y_mod_offset != b.y_mod_offset || a.y_mod_ampl != b.y_mod_ampl || a.setpoint != b.setpoint ||
      a.time_constant != b.time_constant || a.i_servo_gain != b.i_servo_gain || a.p_servo_gain != b.p_servo_gain ||
      a.servo_range != b.servo_range)
    return 1;
  for (int i = 0; i < 36; ++i) {
    if (a.calibration.values[i] != b.calibration.values[i]) return 1;
  }
  if (a.tilt_angle_zx != b.tilt_angle_zx || a.tilt_angle_zy != b.tilt_angle_zy || a.rt_smooth != b.rt_smooth ||
      a.rt_median != b.rt_median || a.modulation != b.modulation || a.modulationHigh != b.modulationHigh ||
      a.scan_rot != b.scan_rot || a.square_scan != b.square_scan || a.stm_log_on != b.stm_log_on ||
      a.low_Ve_range != b.low_Ve_range || a.drawmode != b.drawmode || a.Input_filter != b.Input_filter ||
      a.Prog_inp_gain != b.Prog_inp_gain || a.driftcorrectO != b.driftcorrectO || a.driftcorrectX != b.driftcorrectX ||
      a.driftcorrectY != b.driftcorrectY)
    return 1;
  return 0;
}

void CopyScanParameters(const BufferRecord& s, BufferRecord& d, bool full)
{
  d.op_mode = s.op_mode;
  d.stm_log_on = s.stm_log_on;
  d.low_Ve_range = s.low_Ve_range;
  d.Input_filter = s.Input_filter;
  d.Prog_inp_gain = s.Prog_inp_gain;
  d.Transient_dely = s.Transient_dely;
  d.scan_rot = s.scan_rot;
  d.y_mod_offset = s.y_mod_offset;
  d.square_scan = s.square_scan;
  d.scan_dir = s.scan_dir;
  d.nextscan_dir = s.nextscan_dir;
  d.start_x = s.start_x;
  d.length_x = s.length_x;
  d.start_y = s.start_y;
  d.length_y = s.length_y;
  d.line_freq = s.line_freq;
  d.setpoint = s.setpoint;
  d.i_servo_gain = s.i_servo_gain;
  d.p_servo_gain = s.p_servo_gain;
  d.time_constant = s.time_constant;
  d.servo_range = s.servo_range;
  d.driftcorrectO = s.driftcorrectO;
  d.driftcorrectX = s.driftcorrectX;
  d.driftcorrectY = s.driftcorrectY;
  d.tilt_angle_zx = s.tilt_angle_zx;
  d.tilt_angle_zy = s.tilt_angle_zy;
  // Without full, the destination keeps its own calibration. Ranges, unit factors and unit texts
  // are derived from calibration, so they travel with it or not at all.
  if (!full) return;
  d.calibration = s.calibration;
  d.range_z = s.range_z;
  d.range_x = s.range_x;
  d.range_y = s.range_y;
  d.x_unit_factor = s.x_unit_factor;
  d.y_unit_factor = s.y_unit_factor;
  d.z_unit_factor = s.z_unit_factor;
  std::memcpy(d.x_unit, s.x_unit, sizeof d.x_unit);
  std::memcpy(d.y_unit, s.y_unit, sizeof d.y_unit);
  std::memcpy(d.z_unit, s.z_unit, sizeof d.z_unit);
}

// The z limits and the colour window are copied together, so the window still fits its limits
// without a call to ComputeBufferZRange.
void CopyDisplayParameters(const BufferRecord& s, BufferRecord& d)
{
  d.tip_bias = s.tip_bias;
  d.force_setpnt = s.force_setpnt;
  d.BiasAppliedTo = s.BiasAppliedTo;
  d.z_bias = s.z_bias;
  d.source_mode = s.source_mode;
  d.next_collect_mode = s.next_collect_mode;
  d.z_full_min = s.z_full_min;
  d.co_window_lo = s.co_window_lo;
  d.z_full_max = s.z_full_max;
  d.co_window_hi = s.co_window_hi;
  d.histogr_thresh = s.histogr_thresh;
  d.view3d_height = s.view3d_height;
  d.view3d_z_scaling = s.view3d_z_scaling;
  d.view3d_lightfrac = s.view3d_lightfrac;
  d.view3d_heightfrac = s.view3d_heightfrac;
  for (int i = 0; i < 3; ++i) {
    d.view3d_lightrot[i] = s.view3d_lightrot[i];
    d.view3d_xyzrot[i] = s.view3d_xyzrot[i];
  }
  d.view3d_draw_mode = s.view3d_draw_mode;
  d.scale_mode = s.scale_mode;
  d.view3d_draw_ax = s.view3d_draw_ax;
  d.view3d_birds_view = s.view3d_birds_view;
  d.view3d_resolution = s.view3d_resolution;
  d.view3d_color_mode = s.view3d_color_mode;
  std::memcpy(d.buffername, s.buffername, sizeof d.buffername);
  d.rt_smooth = s.rt_smooth;
  d.rt_median = s.rt_median;
  d.fft_flag = s.fft_flag;
  // Copying a record onto itself changes nothing it shows, so its key stays valid.
  if (&d != &s) d.spectrum_key = 0;
  d.y_mod_ampl = s.y_mod_ampl;
  d.drawmode = s.drawmode;
  d.linefit_order = s.linefit_order;
  d.modulation = s.modulation;
  d.modulationHigh = s.modulationHigh;
  d.display_offset = s.display_offset;
  d.DisplayTiltX = s.DisplayTiltX;
  d.DisplayTiltY = s.DisplayTiltY;
  std::memcpy(d.fit_terms_a, s.fit_terms_a, sizeof d.fit_terms_a);
  std::memcpy(d.fit_terms_b, s.fit_terms_b, sizeof d.fit_terms_b);
  std::memcpy(d.fit_coefficients, s.fit_coefficients, sizeof d.fit_coefficients);
  std::memcpy(d.line_descript, s.line_descript, sizeof d.line_descript);
  d.ExSourceMode = s.ExSourceMode;
  std::memcpy(d.ExSourceLabel, s.ExSourceLabel, sizeof d.ExSourceLabel);
  std::memcpy(d.ExSourceZUnit, s.ExSourceZUnit, sizeof d.ExSourceZUnit);
  d.ExSourceZFac = s.ExSourceZFac;
  d.ExSourceZBiP = s.ExSourceZBiP;
  // Undoes what CopyScanParameters may have copied, so the order of the two calls decides whether
  // the flag survives.
  d.driftcorrectO = 0;
}

}  // namespace quorra
