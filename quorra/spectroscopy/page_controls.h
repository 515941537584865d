#pragma once
// The spectroscopy page's own buttons and numeric edits beside starting and stopping a sweep: the
// zoom and scale buttons of the selected plot, the cursor extremes, the buffer commands, the
// numeric edits with their corrections, the associated-image search and the times between the
// cursors. GUI-free: the page's window reads its edits, calls these and refreshes.
#include <string>
#include <vector>

#include "spectroscopy/spectroscopy_page.h"

namespace quorra {

struct XtRecorder;

// The smallest y span zooming may reach on a plot: 0.0001 of its limit span, within 0.001 .. 1.
float GetMinimumYSpan(const SpectroscopyPage& page, int plot);

// The range buttons of the selected plot, around cursor 1's point when it is valid.
enum class PlotRangeButton { kZoomInY, kZoomOutY, kResetY, kScaleY, kZoomInX, kZoomOutX, kResetX, kScaleX };
void ApplyPlotRangeButton(SpectroscopyPage& page, PlotRangeButton button);
// The same buttons while the selected plot shows the signal-versus-time recording: the y buttons
// zoom, reset and scale its value axis, the x buttons its time axis.
void ApplyRecorderRangeButton(XtRecorder& recorder, PlotRangeButton button);

// "Max." / "Min.": the cursor being placed goes to the largest / smallest y of the selected curve,
// counted from first_channel; false when the curve holds no valid point.
bool MoveCursorToExtreme(SpectroscopyPage& page, bool maximum);

// Numeric edits; each returns the value the edit shows again.
// 20 .. 2048, even ("Only Even Numbers Allowed"); a time sweep's length follows, then the sweep is
// sent again.
int TakePointsPerSweep(SpectroscopyPage& page, int typed);
// The one way the points per sweep change (typed, chosen or set by a script): a time sweep's
// length follows, then the sweep is sent again.
void ApplyPointsPerSweep(SpectroscopyPage& page, int points);
int TakeSmoothFactor(SpectroscopyPage& page, int typed);     // 1, or even within 2 .. 100
int TakePreSweepDelay(SpectroscopyPage& page, float typed);  // 0 .. 1000, whole
int TakeCyclePreset(SpectroscopyPage& page, float typed);    // whole, at least 1
int TakeDzSteps(SpectroscopyPage& page, int typed);          // 1 .. 25
int TakeOverlayCount(SpectroscopyPage& page, int typed);     // 0 .. 26, the overlay set follows
// The limit of the measured input; the text shown again, "OFF" at the converter's end.
std::string TakeInputLimit(SpectroscopyPage& page, float typed);
std::string InputLimitText(const SpectroscopyPage& page);
// A limit value in converter codes (3276.7 per volt; another unit through the current image's
// conversion factor first, as the sweep sends it).
float InputLimitRaw(const SpectroscopyPage& page, float value);

// "From" (start) or "To" (end) typed while "Link" holds the sweep width: the typed end is bounded
// to the output scroll range so that the other end, moved with it, stays inside too. A slow
// point-spectroscopy sweep that runs is stopped; an electrochemistry page counts its sweep as done.
// True when the plots' x range followed the sweep.
bool TakeLinkedSweepEnd(SpectroscopyPage& page, bool end, float value);

// The points-per-sweep combo: its counts by controller model (200 and above offer 1000 and 2000),
// 0 standing for the user's own count. Choosing an item sets the points per sweep, a time sweep's
// length with them, and sends the sweep again; true when the user item was chosen (its edit is shown).
std::vector<int> PointsPerSweepChoices(int controllerModel);
bool SelectPointsPerSweep(SpectroscopyPage& page, int item, int controllerModel);

// The sweep options. "Average" averages each point (mode 2) and sends the sweep again; "Tgl"
// flips the direction after each sweep, only when the profile offers it (false otherwise).
void SetAveraging(SpectroscopyPage& page, bool on);
bool ToggleDirectionFlip(SpectroscopyPage& page);
// "Sweep at different Z" switched: on, the curves of the dz steps fill the following buffers, so
// repeats, buffer increments and direction flips are off. True when switched on.
bool ToggleSweepAtZ(SpectroscopyPage& page);
// A direction chosen by its text; "Loop" needs profile option B6. On an electrochemistry page "Up"
// and "Down" are single sweeps. False when the text changed nothing.
bool TakeDirectionText(SpectroscopyPage& page, const std::string& text);

// "Clear All" after its question; false when the operator said No.
bool ClearAllCurves(SpectroscopyPage& page);

// The first "*.STP" file of the folder (a folder path ending in "/") whose first five lines carry
// "image_id_ole  " with the identifier; empty when none does.
std::string FindAssociatedImage(const std::string& folder, double imageId);

// The time between the cursors as the read-out shows it: "%0.2f[s]" on an electrochemistry page,
// "%0.2f[ms]" on a point-spectroscopy page; empty while a cursor is outside the curve.
std::string CursorTimeText(const SpectroscopyPage& page);

// The area between two point indexes of the selected plot's current curve (shown half), as its
// shading shows it: on a point-spectroscopy page the sum of |y| times the mean x step, on an
// electrochemistry page the sum of |y - baseline| times the time per point in seconds. 0 for equal
// indexes; false for an index outside the curve.
bool CursorIntegral(const SpectroscopyPage& page, int first, int second, double& result);

// The read-outs between the cursors while the integration is on. The labels start with the
// sum and integral signs as single Latin-1 characters (0xE5, 0xF2) that the page draws as such;
// `partner` is the second integral of a cycle sweep between the cursors' other crossings, or empty.
struct IntegralReadout {
  std::string sumLabel, integralLabel, time, integral, partner;
};
IntegralReadout MakeIntegralReadout(const SpectroscopyPage& page);

// "Load": the associated image named for the current curve buffer, from the folder its search
// used (the data folder when none was chosen), into the image buffers. Only a view-only page
// loads; false (after "file not found") when the file cannot be loaded.
bool LoadAssociatedImage(SpectroscopyPage& page);

}  // namespace quorra
