#pragma once
// The signal-versus-time recorder of a spectroscopy viewer: 24 channel slots that a timer samples
// into a ring of at most 5,000 positions, each tick stamped with the image frame and line being
// scanned. This is the recorder's data and arithmetic without any window; the page
// (ui/xt_recorder_window.h) draws it and drives the ticks. All storage is fixed inside the record.
#include <cstdint>
#include <string>

#include "control/controller_state.h"

namespace quorra {

struct SpectroscopyPage;

// One recorded value of one slot; also the binary data record of the recorder files.
struct XtSample {
  float value;
  int32_t screenX;  // x pixel of this display position at the last drawing, -1 when not drawn
  int32_t screenY;
  uint32_t valid;  // 1 when the display position holds a sample
};
static_assert(sizeof(XtSample) == 16);

// One tick's time stamp, shared by all slots; also a record of the recorder files.
struct XtTimeStamp {
  int16_t imageLine;  // -1 when empty
  uint8_t reserved[6];
  double frameTime;  // OLE date of the frame scanned at the tick, 0.0 while no scan runs
};
static_assert(sizeof(XtTimeStamp) == 16);

inline constexpr int kXtSlots = 24;
inline constexpr int kXtMaxCapacity = 5000;
inline constexpr int kXtZoomLevels = 16;
inline constexpr float kXtDefaultMeterFactor = 20.0f / 65536.0f;

struct XtRecorder {
  int32_t kind = 0;  // 0 point spectroscopy, 1 electrochemistry
  int32_t viewerSlot = 0;
  int32_t viewOnly = 0;
  char dataExtension[10] = ".xt1";
  char profileExtension[10] = ".pro";
  int32_t saved = 1;
  float shownCount = 500.0f;  // display positions across the plot
  float firstShown = 0.0f;    // display position at the plot's left edge
  float retainedSeconds = 5000.0f;
  int32_t capacity = kXtMaxCapacity;
  int32_t dataCounter = 0;  // non-zero once the recorder holds data
  int32_t currentChannel = 4;
  int32_t asciiFormat = 0;
  int32_t cursors[2] = {-1, -1};  // left, right: display positions
  int32_t activeCursor = 0;
  int32_t plotWidth = 0;   // plot width minus 50, from the last drawing
  int32_t plotHeight = 0;  // plot height minus 30
  int32_t ringStart = 0;   // ring position of display position 0
  int32_t recording = 0;
  int32_t sampleCount = 0;
  int32_t grid = 0;
  int32_t adjustAll = 0;
  int32_t integrate = 0;
  float displayRange[kXtSlots];
  float displayMin[kXtSlots];
  float lowerLimit[kXtSlots];
  float upperLimit[kXtSlots];
  float meterFactors[kXtSlots];
  int32_t selected[kXtSlots] = {};
  uint32_t colors[kXtSlots] = {};  // 0x00BBGGRR
  char units[kXtSlots][10] = {};
  char labels[kXtSlots][20] = {};
  char unitLetters[kXtSlots] = {};
  int32_t scaleModes[kXtSlots];
  XtSample samples[kXtSlots][kXtMaxCapacity];
  char fileName[256] = {};
  int32_t blink = 0;
  int32_t writeIndex = 0;  // ring position the next tick writes
  int32_t wrapped = 0;
  XtTimeStamp stamps[kXtMaxCapacity];
  float elapsedSeconds = 0.0f;
  double lastFrameTime = 0.0;  // frame time of the last time-stamp change
  int32_t zoomDepth[kXtSlots] = {};
  float zoomLevels[kXtSlots][kXtZoomLevels][2] = {};  // {display minimum, display range}

  XtRecorder();
};

// What a tick reads of the program: one snapshot of the pump's meter record and scan state.
struct XtTickInput {
  MeterState meter{};
  int32_t scanning = 0;
  double frameTime = 0.0;  // the current image buffer's frame while a scan runs
  int32_t scanLine = 0;
  // The live electrochemistry page's scale factor of its Y input (In2 is divided by it).
  float ecInputScale = 0.0f;
};

// Takes the snapshot from the published meter record, the scanning flag, the current image
// buffer and the live electrochemistry page. UI thread.
XtTickInput ReadXtTickInput();

// What a tick changed, for the page to redraw.
struct XtTickResult {
  bool recorded = false;
  bool frameChanged = false;  // a new image frame began: full redraw
  bool scrolled = false;      // firstShown moved: the time axis is redrawn
};

// Slots 0..5 and 16..23 carry inputs In1..In14; the Y-axis radios and check boxes follow this order.
inline constexpr int kXtInputSlots[14] = {0, 1, 2, 3, 4, 5, 16, 17, 18, 19, 20, 21, 22, 23};

void SetDefaultColors(XtRecorder& rec);
void ClearSamples(XtRecorder& rec);
// For slot >= 0 whether any of its records is valid; for -1 whether any record of any slot is.
bool HasData(const XtRecorder& rec, int slot);
float SamplePeriod(const XtRecorder& rec);
// Ring position of a display position, wrapped at the capacity.
int RingPosition(const XtRecorder& rec, int displayPosition);
// The value shown at a display position (read through the ring).
float ValueAt(const XtRecorder& rec, int slot, int displayPosition);
bool IsValidAt(const XtRecorder& rec, int slot, int displayPosition);
// The value a tick records for the slot from the snapshot.
float SampleSourceValue(const XtRecorder& rec, int slot, const XtTickInput& in);

// One recording tick: blink, and while recording the sample of every slot, the time stamp and the
// ring bookkeeping.
XtTickResult RecordTick(XtRecorder& rec, const XtTickInput& in);

// START, Delete (restart) and the state both leave: samples cleared, ring and elapsed time at 0.
void RestartRecording(XtRecorder& rec);
// Time base: 200 ms (fast) or 1 s. The retained seconds follow the capacity and the shown count
// is scaled by 5 (fast) or 0.2 so that a change of base keeps the shown span; the first shown
// sample returns to 0. A press of the base in force does the same steps again.
void SetTimeBase(XtRecorder& rec, bool fast);
bool IsFastTimeBase(const XtRecorder& rec);

// Labels, units and limits from the live pages (nothing while view-only, nor without the live page
// of the recorder's kind): `point` the live point-spectroscopy page, whose calibration scales In5
// for either kind, `ec` the live electrochemistry page (either may be null); `gain` the current
// image buffer's input-stage gain.
void UpdateScales(XtRecorder& rec, const SpectroscopyPage* point, const SpectroscopyPage* ec, float gain);

float MinimumRange(const XtRecorder& rec, int slot);
// Position of the value-axis bar (-1,000 .. 1,000); 0 when the upper limit is 0.
int ValueBarPosition(const XtRecorder& rec, int slot);
// Position (0 .. 1,000 over the limits) of the display-minimum and display-maximum bars; 0 when the
// limits are equal.
int LimitBarPosition(const XtRecorder& rec, int slot, float value);

// Channel choice: deselects In7..In14 when the hardware has neither board; the current slot moves
// to the first selected one when it is not selected. Returns the slots for the combo box in order.
int FillChannelList(XtRecorder& rec, bool boardsKnownAbsent, int (&slots)[kXtSlots]);
void SelectAllInputs(XtRecorder& rec);
void DeselectAllInputs(XtRecorder& rec);

// Value-axis buttons on the current slot, or on every slot with adjust-all. Zoom In returns false
// when it stopped at a window narrower than MinimumRange.
bool ZoomValueIn(XtRecorder& rec);
bool ZoomValueOut(XtRecorder& rec);
void ResetValueAxis(XtRecorder& rec);
void AutoScaleChannel(XtRecorder& rec, int slot);
void ScaleValueAxis(XtRecorder& rec);

// Time-axis buttons.
void ZoomTimeIn(XtRecorder& rec);
void ZoomTimeOut(XtRecorder& rec);
void ResetTimeAxis(XtRecorder& rec);
void ScaleTimeAxis(XtRecorder& rec);

// Scale controls of the page (the edits and bars): the value to show after the change.
// Shown span (seconds, control 1042): limited to 1 .. 10,000, with apply to retainedSeconds.
float ApplyShownSpan(XtRecorder& rec, float seconds, bool apply);
// Capacity (1045): limited to 100 .. 5,000 with apply.
float ApplyCapacity(XtRecorder& rec, float value, bool apply);
// Display minimum (1183), maximum (1184) and the value-axis position (1039) of the current slot.
float ApplyDisplayMinimum(XtRecorder& rec, float value, bool apply);
float ApplyDisplayMaximum(XtRecorder& rec, float value, bool apply);
float ApplyValuePosition(XtRecorder& rec, float value, bool apply);

// Cursor index of a typed time: trunc((t + 0.01) / period).
int CursorIndexOfTime(const XtRecorder& rec, double seconds);
// Display position of the largest (or smallest) value of the slot; the first of equal values wins.
int ExtremePosition(const XtRecorder& rec, int slot, bool largest);
// Sum of |value| over display positions a..b times the period; 0 when a = b or a cursor is not placed.
float IntegrateSum(const XtRecorder& rec, int slot, int a, int b);

// Places the left (0) or right (1) cursor at a display position: one at the capacity or beyond
// stands at the capacity, where it counts as not placed; a negative one at 0.
void PlaceCursor(XtRecorder& rec, int which, int index);
// The read-outs beside a cursor: its time "%0.1f" (seconds) and the current slot's value there
// "%0.3f" (0 below 0.001 in magnitude); "invalid" and an empty value for a cursor outside the ring.
struct XtCursorTexts {
  bool placed = false;
  std::string time, value;
};
XtCursorTexts CursorTexts(const XtRecorder& rec, int which);
// The read-outs between the cursors: the sum and integral labels (their first characters, 0xE5
// and 0xF2, are drawn as the sum and the integral sign; the integral names the slot's unit
// letter), the time between the cursors "%0.2f[sec]" and the current slot's integral between them
// "%0.3f[%s*sec]" with its unit.
struct XtIntegralTexts {
  std::string sumLabel, integralLabel, time, integral;
};
XtIntegralTexts IntegralTexts(const XtRecorder& rec);
// The display position under the pixel column x of a plot `width` pixels wide (axis at 50, the
// data from 51): the left edge's position plus the shown positions per pixel, truncated and held
// within 0 .. capacity - 1.
int PositionAtX(const XtRecorder& rec, int width, int x);
// Display position recorded while `line` of the frame with the OLE date `frameTime` was scanned, -1.
int FindImageLine(const XtRecorder& rec, double frameTime, int line);

// Plot geometry of a plot rectangle: x of a display position, y of a value of the current slot.
struct XtPlotRect {
  int left, top, right, bottom;
};
int XOfPosition(const XtRecorder& rec, const XtPlotRect& r, double position);
// The trace of a slot in plot coordinates; stores each drawn point's screen position in its record
// and returns the number of points (0 when record 0 is not valid).
int TracePoints(XtRecorder& rec, const XtPlotRect& r, int slot, int (*points)[2], int maxPoints);
// The slot and display position whose stored trace point lies nearest a click; false when none.
bool NearestTraceSample(const XtRecorder& rec, int x, int y, int& slot, int& position);

}  // namespace quorra
