#pragma once
// The data of a spectroscopy page: the curve buffers that sweeps and files fill, their undo copy,
// the sweep definition and flags, the nine profile controls and the per-buffer records. Slot 0 of
// g_spectroscopyPages is the live point-spectroscopy page, slot 1 the live electrochemistry page,
// the others show data files; a slot is null until its page exists. Everything is inline and fixed in size: nothing is
// allocated per sweep or per file.
#include <cstdint>

#include "spectroscopy/spectroscopy_sweep_definition.h"

namespace quorra {

// One measured point; also the 20-byte record of the data files, so the layout is fixed.
struct SpectroscopyPoint {
  float x;
  float y;
  float commanded;
  uint8_t direction;  // 0 rising, non-zero falling
  uint8_t reserved[3];
  uint32_t valid;
};
static_assert(sizeof(SpectroscopyPoint) == 20);

inline constexpr int kSpectroscopyBufferPoints = 4096;  // raw half 0..2047, derived half behind it
inline constexpr int kMaxSweepPoints = 2048;
inline constexpr int kSpectroscopyBuffers = 78;  // three channels of 26 curves A..Z
inline constexpr int kSpectroscopyLetters = 26;

// The overlay modes, by the id of their radio: the buffers before the current one, or a selection.
inline constexpr int32_t kOverlayPrevious = 1867;
inline constexpr int32_t kOverlaySelection = 1868;

struct SpectroscopyBuffer {
  SpectroscopyPoint points[kSpectroscopyBufferPoints];
};

// Per-curve record of where and on which image a curve was taken.
struct SpectroscopyBufferInfo {
  int16_t acq_tip_pos_x = -1;
  int16_t acq_tip_pos_y = 0;
  double assoc_imid_ole = 0.0;
  char assoc_image_n[256] = {};
};

// Under which bias target a buffer's curve was measured and which control was swept.
struct SpectroscopyBufferTag {
  int32_t biasTarget = 0;  // 0 sample, 1 probe, 2 tip
  int32_t sweepControl = 1;
};

// Sweep directions of the direction combo.
enum SweepDirection : int32_t { kSweepUp = 0, kSweepDown = 1, kSweepCycleUp = 3, kSweepCycleDown = 4, kSweepLoop = 5 };

struct SweepPhase {
  float start = 0;
  float end = 0;
  int32_t points = 0;
};

// One controller input as the second- and third-channel menus name it.
struct InputChannelEntry {
  char name[20];
  char unit[10];
  char symbol;
};
inline constexpr int kInputChannels = 24;

// An AC-mode frequency sweep defined but not yet handed to the AC-mode controller.
struct AcModeSweepStart {
  int32_t due = 0;
  float start = 0, end = 0;  // Hz
  int32_t points = 0;
  float timePerPoint = 0;
  int32_t inputDigit = 0;
  int32_t buffer = 0;
};

inline constexpr int kProfileControls = 9;
inline constexpr int kProfileOptions = 12;

// The nine controls of a profile and its page options, as the profile files carry them.
struct SpectroscopyProfile {
  char labels[kProfileControls][40] = {};
  char units[kProfileControls][10] = {};
  int32_t modes[kProfileControls] = {};
  float minimum[kProfileControls] = {};
  float maximum[kProfileControls] = {};
  float maxOutput[kProfileControls] = {};
  char codes[kProfileControls][4] = {};  // letter and digit
  int32_t gainDependent[kProfileControls] = {};
  int32_t corvan2Only[kProfileControls] = {};
  uint8_t fixAllowed[kProfileControls] = {};
  uint8_t sweepAllowed[kProfileControls] = {};
  int16_t formulaKind[kProfileControls] = {};
  float formulaFactor[kProfileControls] = {};
  char displayModes[11] = "NNNNNNNNNN";
  int32_t optionFlags = 0;  // bit 0 slow scan, bit 1 gain
  char xSymbol[5] = {};
  char ySymbol[5] = {};
  char digitalControl[10] = "000000000";
  int32_t options[kProfileOptions] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0};  // B1..B12
};

struct SpectroscopyPage {
  int32_t pageKind = 0;    // 0 point spectroscopy, 1 electrochemistry
  int32_t viewerSlot = 0;  // 0 live point spectroscopy, 1 live electrochemistry, others loaded files
  int32_t started = 0;     // the page's start-up has finished
  uint8_t viewOnly = 0;
  SpectroscopyBuffer buffers[kSpectroscopyBuffers] = {};
  SpectroscopyBuffer undo[kSpectroscopyBuffers] = {};
  SpectroscopyBufferTag bufferTags[kSpectroscopyBuffers];
  SpectroscopySweepDefinition sweep;
  int32_t smooth_fctr = 4;

  // Profile: the controls as loaded, the swept and the fixed control.
  SpectroscopyProfile profile;
  int32_t sweep_index = 1;
  int32_t fixed_index = 5;
  char profileName[255] = {};
  uint8_t gainDependence = 0;
  char digitalStates[10] = "000000000";  // electrochemistry cell switches
  int32_t fileMicroscopeType = 0;        // Corvan2 electronics, as the loaded file says
  char microscopeLetter = 'S';
  char subModeLetter = '0';
  InputChannelEntry inputChannels[kInputChannels] = {};
  int32_t fileVersion = 0;
  float softwareNumber = 0;
  int32_t multiBufferCount = 1;  // buffers of the multi-buffer set, 1..26

  // Display and channel state.
  int32_t split_plot_id = 0;
  int32_t selectedPlot = 0;
  int32_t store_aux = 1;  // a new page has its second channel on (on In1), its third off (on In1)
  int32_t ch3_enabled = 0;
  float scaleFactors[9] = {};   // output volts per unit of each control
  int32_t data_channels = 200;  // points per sweep, at most 2048
  int32_t currentBuffer = 0;    // 0..25
  int32_t currentPoint = 0;     // the stored point (g_storedPoints) the image window's tools move
  float sweep_arg_0 = 0;        // sweep at different Z: on (1.0)
  float sweep_arg_1 = 0.1f;     // dz step
  float sweep_arg_2 = 5;        // number of dz steps
  int32_t aux_input_id = 0;     // input kind of the second channel, 99 none
  int32_t ch3_input_id = 0;     // input kind of the third channel, 99 none
  // The scanner calibration copy; these defaults stand until a page copies the calibration of
  // the current image buffer (the live point-spectroscopy page only late in start-up).
  float z_v_to_angs = 20, max_z_volt = 215, convers_coeff = 100, Parameter_11 = 100, Parameter_22 = 10;
  float zUnitFactor = 1.0f;
  float zRange = 0;
  char zUnitText[4] = " \xC5";
  int32_t dataSaved[2] = {1, 1};  // a new page holds nothing to save
  // The curve letters (bit 0 A .. bit 25 Z, each with its three channels) changed since a file
  // last held them; dataSaved[0] is set only while none is.
  uint32_t unsavedLetters = 0;
  int32_t file_incr = 0, auto_save = 0, store_all = 0, ascii_format = 0, buffer_incr = 0, overlay = 0;
  int32_t IVservo_on = 0, simult_scale = 0, link_scale = 0, AdjXAllPlots = 0, toggle_sweep = 0;
  int32_t connect_line = 0, draw_grid = 0, baseline_rel = 0, baserel_cursor = 0, active_cursor = 0;
  int32_t IntegrateOn = 0;
  int32_t overlay_mode = kOverlayPrevious;  // the overlay radio chosen, by its id
  float zero_interval = 0;
  char fileNames[kSpectroscopyLetters][255] = {};
  float input_limit = 0;
  uint8_t deltaFenabled = 0;
  SpectroscopyBufferInfo bufferInfo[kSpectroscopyBuffers];

  // Sweep control state.
  int32_t slowSweep = 0;
  int32_t user_channels = 1000;  // the points-per-sweep combo's "user" count
  int32_t userPointsOn = 0;      // the points-per-sweep combo's "user" entry is chosen
  int32_t sweepRunning = 0;
  uint8_t mult_sweep = 0;
  float timePerPoint = 0;  // microseconds
  float output_low = -10.0f, output_high = 10.0f;
  float out_dspl_low = 0.0f, out_dspl_high = 100.0f;  // the first plot's x range; the others -10 .. 10
  float input_low = -10.0f, input_high = 10.0f;
  float aux_input_lo = -10.0f, aux_input_hi = 10.0f, aux_displ_lo = -10.0f, aux_displ_hi = 10.0f;
  float ch3_input_lo = -10.0f, ch3_input_hi = 10.0f, ch3_displ_lo = -10.0f, ch3_displ_hi = 10.0f;
  // The bounds each channel's y range is kept within, and the allowed range of the swept output.
  float yLimitLow[3] = {-10.0f, -10.0f, -10.0f}, yLimitHigh[3] = {10.0f, 10.0f, 10.0f};
  float outputRangeLow = -10.0f, outputRangeHigh = 10.0f;
  int32_t ylogaxis[3] = {};
  float input_low_log[3] = {0.1f, 0.1f, 0.1f}, input_hi_log[3] = {100.0f, 100.0f, 100.0f};
  uint8_t iv_log_scale = 0;
  int32_t cursors[2] = {};
  int32_t baselineCursors[2] = {};
  float imageOutput1Value = 0;  // bias of the current image buffer over control 1's scale
  // Output 1 as the file last read said it ("output1_value", "iv_out_value"), for a page that did
  // not take it into control 1; known[k] tells whether the file held the line.
  float fileOutput1[2] = {};
  uint8_t fileOutput1Known[2] = {};
  float pulse_length_s = 1.0f, pulse_ampl = 0, pulse_ampl2 = 0, pulse_ampl3 = 0;
  float accu_factor_0 = 0, accu_factor_1 = 0;
  int32_t sweepDone = 1;
  uint16_t imageCoordinates[kSpectroscopyLetters][kMaxSweepPoints][2] = {};

  int32_t lastCompletedBuffer = -1;
  int32_t completing = 0;
  int32_t queuedCompletions[kSpectroscopyBuffers] = {};  // completions that came in during one
  int32_t queuedCompletionCount = 0;
  float controlValues[9] = {};  // present value of each control; 1, 5, 8 the outputs
  // The electrochemistry output (1, 5 or 8) whose following value left its range and stopped the
  // sweep: its edit shows "LIMIT" until a sweep starts again; -1 none.
  int32_t limitControl = -1;

  int32_t overlayFlags[kSpectroscopyLetters] = {};
  int32_t nr_overlay_buf = 2;
  int32_t overlayColors[kSpectroscopyLetters] = {};
  // The colour the buffer matrix shows inside each patch, read back after painting: a click is on
  // a patch when the pixels around it show one of these.
  int32_t patchColors[kSpectroscopyLetters] = {};
  int32_t first_channel = 0;
  int32_t curveColorIndex = 253;  // falling points: 253 red, 254 green for a frequency display
  int32_t shownHalf = 0;          // 0 raw, 1 derived
  uint8_t titleSuppressed = 0;    // set: the plot title keeps its text through redraws
  int32_t displayMode[3] = {};    // 0 raw, 1 slope, 2 by sub-mode, 3 log slope
  int32_t displaySubMode[3] = {};
  float derivedWork[kMaxSweepPoints + 1] = {};
  // Where each plot last drew its current curve: x pixel of point i at i, its y pixel at 2048 + i,
  // 0xFFFF for a point not drawn. The quick redraw erases the old curve along it.
  uint16_t plotPixels[3][kSpectroscopyBufferPoints] = {};
  char comments[490] = {};

  int32_t cycle_preset = 10;
  int32_t averaging_mode = 0;  // 0 off, 2 on
  float sweepReference = 0;
  float y_gain = 1.0f;
  float dwell_time = 1000.0f;
  float zeroCurrent = 0;

  int32_t currentPhase = 0;
  int32_t phaseCount = 1;
  int32_t sweep_dir = kSweepUp;
  SweepPhase phases[3];
  AcModeSweepStart acModeStart;
  int32_t autoSaveBuffer = -1;    // a completed curve waiting for its automatic save, -1 none
  int32_t autoSaveRenumber = -1;  // the buffer whose file number counts up after that save
  // A pass of a multiple sweep whose curve waits for its automatic save: the buffer keeps it and
  // the next pass starts only after the save (-1 none); fast 1 for a sweep of whole curves.
  int32_t autoSaveNextPass = -1;
  int32_t autoSaveNextPassFast = 0;
  // A time sweep's recording from the page's timer: when its first tick came (seconds of the
  // program's steady clock, below 0 until the first tick after START) and the points stored since.
  double timeSweepStart = -1;
  int32_t timeSweepPoints = 0;

  // The operator's cursors: which one a click places (0 left, 1 right), the other crossing of each
  // on an electrochemistry page (-1 none), and the lines through the cursors and the baseline pair.
  int32_t placingCursor = 0;
  int32_t cursorOthers[2] = {-1, -1};
  float cursorLineA = 0, cursorLineB = 0;
  float baselineA = 0, baselineB = 0;
  // Buffer arithmetic of the tool bar: sources, destination (0..25) and operator; the pulse height
  // the next pulse script reads.
  int32_t arithSources[2] = {};
  int32_t arithDestination = 0;
  char arithOperator = 0;
  float pulseHeightToRun = 0;
  // The folder the associated-image search looked in last ("" the data folder), ending in "/".
  char imageSearchFolder[260] = {};
};

inline constexpr uint32_t kAllCurveLetters = (1u << kSpectroscopyLetters) - 1;

// What every command that changes a curve (a sweep's points, a curve tool, Undo, a script) does:
// the buffer's curve (any channel of its letter; -1 every letter) differs from any file until a
// save that holds it or a load.
inline void MarkCurvesChanged(SpectroscopyPage& page, int buffer = -1)
{
  page.unsavedLetters |=
      buffer >= 0 && buffer < kSpectroscopyBuffers ? 1u << (buffer % kSpectroscopyLetters) : kAllCurveLetters;
  page.dataSaved[0] = 0;
}

// A file now holds these letters' curves (a load: every letter); the page counts as saved once no
// letter is left unsaved.
inline void MarkCurvesWritten(SpectroscopyPage& page, uint32_t letters)
{
  page.unsavedLetters &= ~letters;
  if (page.unsavedLetters == 0) page.dataSaved[0] = page.dataSaved[1] = 1;
}

// Control 3 is the page's Y input, the first channel of every sweep.
inline constexpr int kFirstInputControl = 3;

// One page per viewer slot: even slots point spectroscopy, odd slots electrochemistry.
inline constexpr int kSpectroscopySlots = 32;
extern SpectroscopyPage* g_spectroscopyPages[kSpectroscopySlots];

// 26 spectroscopy tip positions A..Z in sample coordinates; x of -1 means empty.
struct StoredPoint {
  int32_t x;
  int32_t y;
};
extern StoredPoint g_storedPoints[26];

}  // namespace quorra
