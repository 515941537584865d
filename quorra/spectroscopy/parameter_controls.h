#pragma once
// The adjustable parameters of a spectroscopy page, each an edit field with a scroll bar running
// 0 to 1000: time per point, the three outputs, the sweep start and end and the selected plot's y
// and x ranges. Every change goes through ApplyParameter, which bounds the value, stores it, sends
// outputs to the controller and keeps the outputs of a page consistent with each other. GUI-free:
// the window shows ParameterValue and ParameterBarPosition of each id afterwards.

#include "spectroscopy/spectroscopy_page.h"

namespace quorra {

// Edit ids of the parameters.
inline constexpr int kParamTimePerPoint = 185;
inline constexpr int kParamOutput1 = 182;
inline constexpr int kParamOutput2 = 144;
inline constexpr int kParamOutput3 = 145;
inline constexpr int kParamSweepStart = 169;
inline constexpr int kParamSweepEnd = 180;
inline constexpr int kParamYLow = 173;
inline constexpr int kParamYHigh = 175;
inline constexpr int kParamXLow = 167;
inline constexpr int kParamXHigh = 166;
inline constexpr int kParameterIds[10] = {kParamTimePerPoint, kParamOutput1,  kParamOutput2, kParamOutput3,
                                          kParamSweepStart,   kParamSweepEnd, kParamYLow,    kParamYHigh,
                                          kParamXLow,         kParamXHigh};

// Scroll codes whose value is the bar's position (thumb released, thumb dragged).
inline constexpr int kScrollThumbPosition = 4;
inline constexpr int kScrollThumbTrack = 5;

// What became of a value beyond bounding it: an output whose change another output would have to
// follow out of its range keeps its value; `refusedFor` is then that other output (1 to 3).
struct ParameterOutcome {
  int refusedFor = 0;
};

// Takes `value` (or, for scroll codes 4 and 5, the bar position) for parameter `id`. Returns true
// when the plots must be redrawn: a display range with `redraw`, or a sweep range shown on the
// axes ("Scale" on). Unknown ids, and the controller-facing ids in the view-only layout, do nothing.
// `outcome`, when given, learns of a refused output change.
bool ApplyParameter(SpectroscopyPage& page, int id, int scrollCode, int position, float value, bool redraw,
                    ParameterOutcome* outcome = nullptr);

// What the edit field of a parameter shows and where its bar stands (0..1000).
float ParameterValue(const SpectroscopyPage& page, int id);
int ParameterBarPosition(const SpectroscopyPage& page, int id);

// Bounds every parameter after a profile or a file was loaded; true when any had to change. With
// keepOutput the value of output 1 is left alone.
bool ClampParameters(SpectroscopyPage& page, bool keepOutput);

// Stops a running slow sweep (nothing for fast sweeps); true when one was stopped.
bool StopSlowSweep(SpectroscopyPage& page);

// The entry of the points-per-sweep combo (PointsPerSweepChoices) that shows the page's count:
// a standard count by its entry, any other count and the user's count in force by "user".
int PointsComboSelection(const SpectroscopyPage& page, int controllerModel);

// A time sweep (control 1 coded 'T'): the swept range, the allowed range and the x ranges of the
// three plots become 0 .. the sweep's length in seconds. False when the page sweeps no time.
bool UpdateTimeAxis(SpectroscopyPage& page);

// The value of output 1 where the page keeps it: the image buffer's value for a control coded
// "S2", else the control value.
void StoreOutput1Value(SpectroscopyPage& page, float value);

// The largest value of a Z output 1 in the page's z unit (0 when no calibration is known).
float ZOutputMaximum(const SpectroscopyPage& page);

}  // namespace quorra
