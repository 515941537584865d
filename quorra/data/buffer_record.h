#pragma once
// The record of one image buffer and the two value sets that travel with it. Records are copied
// whole between the four banks, so the field order is fixed; data and preference files write
// them field by field under keys, never as a whole struct.
#include <atomic>
#include <cstdint>
#include <type_traits>

namespace quorra {

struct ScanSettings;

// 36 calibration values P0..P35 of the scanner and controller in force for a buffer.
struct CalibrationParameters {
  float values[36];
};

// Indices of the named calibration values.
enum CalibrationIndex : int {
  kCalXSens0 = 0,
  kCalXSens1 = 1,
  kCalYSens0 = 2,
  kCalYSens1 = 3,
  kCalZSens = 4,
  kCalMaxXVolt = 5,
  kCalMaxYVolt = 6,
  kCalMaxZVolt = 7,
  kCalConversion = 9,
  kCalServoSense = 10,
  kCalScanPercent = 11,
  kCalMaxBias = 22,
  kCalHysteresisX = 25,
  kCalHysteresisY = 26,
};

// Key of calibration value n in data and settings files ("x_v_to_angs_0", "Parameter_8", ...);
// nullptr for the four values that are never written (20, 23, 24, 35).
const char* CalibrationKey(int n);

// The seventeen values the scanner calibration file supplies, in copy order.
inline constexpr int kScannerCalibrationIndices[17] = {0, 1, 2, 3, 4, 9, 10, 21, 25, 26, 28, 29, 30, 31, 32, 33, 34};

// 20 approach values "appr_par_0".."appr_par_19"; element 0 the device, 7 the microscope type.
struct ApproachParameters {
  float values[20];
};

struct BufferRecord {
  int16_t buffer_index;
  char buffername[64];
  char op_mode;   // 'S' STM, 'A' AFM, 0 unset
  char sub_mode;  // '0' plain, 'M' AC mode
  uint8_t on_screen;
  uint8_t controller_enabled;
  int32_t Group_id;
  uint8_t partial_data;
  int32_t tile_index;
  uint16_t* samples;     // samples_y rows of samples_x codes, row after row
  void* samples_handle;  // the block behind samples; freed by the bank code only
  int32_t drawn_count;
  int32_t valid_count;  // advanced by the acquisition worker: use LoadValidCount/StoreValidCount
  float x_unit_factor;
  float y_unit_factor;
  float Transient_dely;
  int32_t samples_y;
  int32_t samples_x;
  float start_x;
  float length_x;  // files carry ten times this value
  float start_y;
  float length_y;  // files carry ten times this value
  float line_freq;
  float z_unit_factor;
  float y_mod_offset;
  float y_mod_ampl;
  float setpoint;
  float time_constant;
  float tip_bias;
  float tilt_angle_zx;
  float tilt_angle_zy;
  float z_bias;
  float i_servo_gain;
  float p_servo_gain;
  float servo_range;
  float view3d_height;
  float view3d_z_scaling;
  float view3d_lightfrac;
  float view3d_heightfrac;
  float view3d_lightrot[3];
  float view3d_xyzrot[3];
  int32_t view3d_resolution;
  int32_t view3d_color_mode;
  int32_t view3d_draw_mode;
  int8_t view3d_draw_ax;
  uint8_t view3d_birds_view;
  int32_t scale_mode;
  uint8_t rt_smooth;
  uint8_t rt_median;
  int32_t collect_mode;
  int32_t next_collect_mode;
  int32_t scan_dir;
  int32_t nextscan_dir;
  int32_t source_mode;
  int32_t ExSourceMode;
  char ExSourceLabel[25];
  char ExSourceZUnit[7];
  float ExSourceZFac;
  int32_t ExSourceZBiP;
  int32_t xy_unit_custom;
  char xy_unit_text[8];
  float modulation;
  float modulationHigh;
  char line_descript[12];
  float scan_rot;
  uint8_t square_scan;
  uint8_t stm_log_on;
  uint8_t low_Ve_range;
  int32_t drawmode;
  int32_t linefit_order;
  int32_t fit_line_cache;
  char Date[12];
  char time[12];
  double image_id_ole;
  double image_id_alt;
  CalibrationParameters calibration;
  float co_window_lo;
  float co_window_hi;
  float z_full_min;
  float z_full_max;
  float display_offset;
  float display_span;
  uint8_t fft_flag;
  uint8_t start_check_flag;
  uint8_t process_state;
  float range_z;
  float range_x;
  float range_y;
  char x_unit[6];
  char y_unit[6];
  char z_unit[6];
  float Input_filter;
  int32_t Prog_inp_gain;
  int32_t driftcorrectO;  // a byte flag, cleared as a whole word
  float driftcorrectX;
  float driftcorrectY;
  float DisplayTiltX;
  float DisplayTiltY;
  float fit_terms_a[25];
  float fit_terms_b[25];
  float fit_coefficients[25];
  int32_t smooth_scan;
  int32_t average_input;
  float histogr_thresh;
  uint8_t filter_history[8];
  int32_t filter_history_index;
  float fit_sum_x;
  float fit_det;
  float fit_sum_x2;
  float force_setpnt;
  int32_t BiasAppliedTo;  // 0 sample, 1 probe, 2 tip
  int32_t frame_complete;
  int32_t hist_equal;
  // Kept only while the program runs, never in a file: which forward Fourier transform made the
  // spectrum the buffer shows (0 none). A load or a copy of another buffer's display parameters
  // clears it, so that the complex spectrum kept for the buffer is not taken for what it shows now.
  uint32_t spectrum_key;
};
static_assert(std::is_trivially_copyable_v<BufferRecord>, "records are copied whole between banks");
static_assert(sizeof(int32_t) == sizeof(std::atomic<int32_t>) && std::atomic_ref<int32_t>::is_always_lock_free);

// valid_count is the one field the acquisition worker advances while the UI thread reads it.
inline int32_t LoadValidCount(const BufferRecord& r)
{
  return std::atomic_ref<int32_t>(const_cast<int32_t&>(r.valid_count)).load(std::memory_order_acquire);
}
inline void StoreValidCount(BufferRecord& r, int32_t v)
{
  std::atomic_ref<int32_t>(r.valid_count).store(v, std::memory_order_release);
}
// drawn_count is the renderer's; the pump compares it with valid_count.
inline int32_t LoadDrawnCount(const BufferRecord& r)
{
  return std::atomic_ref<int32_t>(const_cast<int32_t&>(r.drawn_count)).load(std::memory_order_acquire);
}
inline void StoreDrawnCount(BufferRecord& r, int32_t n)
{
  std::atomic_ref<int32_t>(r.drawn_count).store(n, std::memory_order_release);
}

// Data types (source_mode) that many parts test.
inline bool IsHeightType(int32_t sourceMode)
{
  return sourceMode == 1 || sourceMode == 9 || sourceMode == 10 || sourceMode == 24;
}
inline constexpr int32_t kScriptDataType = 99;

// Record and settings defaults, in the order start-up relies on.
void SetBufferDefaults(BufferRecord& record, ScanSettings& settings);
// Scan ranges from the record's own calibration, the unit rule, then the z range.
void InitBufferScanRange(BufferRecord& record);
// Scan ranges and units only (no z range); shared by the calibration copy.
void ComputeScanRanges(BufferRecord& record);
// Copies the seventeen scanner values of a loaded calibration into record `index`, then the
// ranges and units as InitBufferScanRange does, without the z range.
void ApplyCalibrationToBuffer(int index, const CalibrationParameters& loaded);
// 1 when every buffer of the group of `index` holds the loaded scanner values, else 0.
int GroupUsesLoadedCalibration(int index, const CalibrationParameters& loaded);
void SetDefaultScanArea(BufferRecord& record);
void ComputeBufferZRange(BufferRecord& record);
void ComputeZRangeOfBuffer(BufferRecord& record, float& maximum, char* unit);
int CompareScanParameters(const BufferRecord& a, const BufferRecord& b);
void CopyScanParameters(const BufferRecord& source, BufferRecord& destination, bool full);
void CopyDisplayParameters(const BufferRecord& source, BufferRecord& destination);

// Copies a text into a fixed field, cut to its size and always terminated.
template <size_t N>
void CopyText(char (&field)[N], const char* text)
{
  size_t i = 0;
  for (; text && text[i] && i + 1 < N; ++i) field[i] = text[i];
  for (size_t j = i; j < N; ++j) field[j] = 0;
}

}  // namespace quorra
