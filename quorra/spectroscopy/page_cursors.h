#pragma once
// The operator's two cursors on a spectroscopy page: finding the point under a click or at a typed
// x, stepping, the read-outs under the cursors, the line through them and the stored baseline, the
// plot caption, the enabling of START, STOP and CONTINUE and the live read-outs. GUI-free: the
// page's window turns mouse positions into values and shows the texts.
#include <string>
#include <vector>

#include "spectroscopy/spectroscopy_page.h"

namespace quorra {

// The points of the half the page shows (raw or derived) of a curve buffer.
const SpectroscopyPoint* ShownPoints(const SpectroscopyPage& page, int buffer);
// Where the y of cursor index `index` is stored: index + first_channel, wrapped into 0..n-1;
// -1 for an index outside 0..n-1.
int ShiftedIndex(const SpectroscopyPage& page, int index);

// Index of the current buffer's point (first channel, raw half) at x: a point within 1e-5, else
// the nearer end of the first segment containing x, else n - 1. With a direction, only points of
// that direction byte count.
int FindPointByX(const SpectroscopyPage& page, float x);
int FindPointByXAndDirection(const SpectroscopyPage& page, float x, int direction);

// Point-spectroscopy click at the value (xv, yv) on the shown half of `buffer`: the first two
// segments that contain xv give candidates, the nearer in y wins (a tie takes the second); -1 when
// no segment contains xv.
int PickPointAt(const SpectroscopyPage& page, int buffer, float xv, float yv);
// Electrochemistry search: the first crossing of xv scanning forward and the last scanning
// backward; the nearer in y is returned, `other` receives the other one (-1 none).
int FindNearestCrossing(const SpectroscopyPage& page, int buffer, float xv, float yv, int& other);

// A cursor stepped by `delta` along the direction of its point (current buffer, first channel, raw
// half): +delta on a falling point, -delta otherwise, wrapping at both ends.
int StepCursorIndex(const SpectroscopyPage& page, int index, int delta);

// The texts beside a cursor: x "%4.3f", y "%4.3f" (relative to the baseline when both baseline
// flags are on), the direction "u" or "d"; all empty for an index outside the curve. Named apart
// from the cross-section window's CursorReadout: two classes of one name in one program share
// their copy and destroy code, and one of them then frees the other's strings.
struct PageCursorReadout {
  std::string x, y, direction;
};
PageCursorReadout MakeCursorReadout(const SpectroscopyPage& page, int buffer, int index);

// The line through two points of a buffer (x at the index, y at the shifted index); false, with a
// and b untouched, when a cursor is outside the curve or both x are equal. |a| < 0.001 becomes 0.
bool ComputeCursorLine(const SpectroscopyPage& page, int buffer, int left, int right, float& a, float& b);
// "2.000x+0.50" for a positive intercept, "2.000x -0.50" otherwise.
std::string LineEquationText(float a, float b);
// Baseline on: the baseline pair takes the cursors and its line is computed; false when it cannot be.
bool ComputeBaseline(SpectroscopyPage& page, int buffer, int left, int right);

// Caption of the selected plot in layout 2 or 3.
const char* PlotCaption(int layout, int channel);

// The states of STOP, START and CONTINUE the page's timer sets; CONTINUE may keep its state.
struct SweepButtonContext {
  bool viewMode = false;
  bool acModeSweep = false;  // the AC-mode window exists and the swept control is its frequency
  bool acConnected = false;
  bool acRunning = false;
  bool imageCarriesSpectra = false;  // data source 9 or 24
  bool scanning = false;
};
struct SweepButtonStates {
  bool stop = false, start = false;
  int cont = 0;  // 0 disabled, 1 enabled, -1 unchanged
};
SweepButtonStates ComputeSweepButtons(const SpectroscopyPage& page, const SweepButtonContext& context);

// Live read-outs of the timer, "value unit". The meter values come from the copy the pump
// publishes (ReadMeterState), never from memory the pump is writing. The X read-out is given the
// Z bias of the current image buffer already in its unit.
std::string LiveXText(const SpectroscopyPage& page, float zBiasInUnit);
// A read-out of a value of a control, "value unit" with the control's (gain-scaled) unit.
std::string LiveControlText(const SpectroscopyPage& page, int control, float value);
std::string LiveYText(const SpectroscopyPage& page);
// The value the Y read-out shows (the measured input by control 3's code); false when its code
// names no reading.
bool LiveYValue(const SpectroscopyPage& page, float& value);
// Second (1) or third (2) channel; " " when that channel is off.
std::string LiveInputText(const SpectroscopyPage& page, int channel);

// The cursor marks of a printed plot in the rectangle (left, top, right, bottom), from the plot's
// ranges: per valid cursor on a valid point a vertical line at x from y - 19 to y - 1 and its
// letter at (x + 2, y - 19); marks outside the plot's width or above it are left out.
struct PrintCursorMarker {
  int which;  // 0 left (red), 1 right (black)
  int x, y;
};
std::vector<PrintCursorMarker> PrintCursorMarkers(SpectroscopyPage& page, int buffer, int plot, int left, int top,
                                                  int right, int bottom);

// A time typed into a cursor box of the signal-versus-time recording as a sample index.
int RecorderIndexOfTime(float seconds, float totalTime, int samples);

// Scroll-bar events of the parameter bars: the arrows move by one step, the thumb codes carry
// the bar's position (0..1000) and the page codes move nothing.
inline constexpr int kScrollLineLeft = 0;
inline constexpr int kScrollLineRight = 1;
// The step of one arrow on the bar of parameter `id` (its edit's id): a fiftieth of the time per
// point, a fine increment of the swept output's allowed span or of the first channel's y limits,
// a hundredth of the recorder's window when the second plot shows it; 0 for other ids.
float ParameterBarStep(const SpectroscopyPage& page, int id);
// A scroll-bar event on the bar of parameter `id`. With "Link" on, the sweep start and end bars
// shift the whole sweep range, and only when both ends stay within the allowed range (a slow
// sweep stops first). True when the plots must be redrawn.
bool ScrollParameterBar(SpectroscopyPage& page, int id, int code, int position);

// A left click at `y` pixels below the top of the overlay colour column: buffer (y - 6) / 13 is
// taken into or out of the overlay and the current curve is derived again; false for a click
// beside the 26 cells.
bool ToggleOverlayAtColumn(SpectroscopyPage& page, int y);
// The buffer whose overlay colour a double click at (x, y) in the colour column chooses: inside the
// column's 20 pixels and below its first 6, buffer (y - 6) / 13 up to Z; -1 elsewhere. `height`
// is the column's height.
int OverlayColorCellAt(int x, int y, int height);

}  // namespace quorra
