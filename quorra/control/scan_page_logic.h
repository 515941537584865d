#pragma once
// The rules behind the Scan page: scan lengths kept inside the range with their margins, the line
// rate rounded to whole controller clock units per point and kept at or below the fastest rate,
// rotation, direction, toggle, the preset number of scans and the state of START and continue.
// Each setter changes the buffer and, when it is grouped, its whole group.
#include <cstdint>

namespace quorra {

// ---- Line rate -------------------------------------------------------------------------------
// P is the points of one forward and backward line (PointsPerLineTrip), f the controller clock in
// MHz; a rate r takes 1e6 / (P r f) clock units per point.
struct ScanSpeed {
  int32_t ticks = 0;   // whole clock units per point the rate was rounded to
  double rate = 0;     // the line rate that gives, within 0.1 .. maximum
  double maximum = 0;  // the fastest rate: at most 1000 lines/s with whole units, at least 1
};
// The fastest line rate for P and f (both above 0).
double MaxLineRate(double pointsPerTrip, double clockMHz);
// round(1e6 / (P r) / f), a rate of 0 or less taken as 0.1 lines/s.
int32_t TicksPerPoint(double pointsPerTrip, double clockMHz, double linesPerSecond);
// The rate the controller runs when asked for `linesPerSecond`, or with `ticks` units per point.
ScanSpeed ScanSpeedForRate(double pointsPerTrip, double clockMHz, double linesPerSecond);
ScanSpeed ScanSpeedForTicks(double pointsPerTrip, double clockMHz, double ticks);

// Sets the buffer's line rate (rounded as above) for its group, recomputes the point counts and
// sends the rate. 0 and nothing changed, with one warning, when the buffer has no points per line
// or the controller clock is 0; else 1.
int SetScanSpeed(int buffer, float linesPerSecond);
// The speed spin: one clock unit per point more (slower, direction +1) or fewer (faster, -1).
int StepScanSpeed(int buffer, int direction);
// Tip speed in nm per second: forward and back over the X length.
double TipSpeed(int buffer);

// ---- Lengths ---------------------------------------------------------------------------------
// The smallest length the page allows: 1 nm on the logarithmic size scale, else 0.
float MinScanLength();
// New X length in nm (both for a square scan) and new Y length, kept in the range with the margins:
// around the kept centre, or from the kept lower-left corner. The group takes the area; the area
// is sent at the next timer tick.
void SetScanLength(int buffer, float lengthNm);
void SetScanLengthY(int buffer, float lengthNm);
// Decades of the logarithmic size scale for the larger range (in Angstrom).
int SizeDecades(float maxRangeAngstrom);
// Size slider (0 .. 1000) and length: logarithmic over the decades of the larger range, or linear.
int SizeSliderPosition(float lengthNm, float maxRangeAngstrom, bool logarithmic);
float SizeFromSliderPosition(int position, float maxRangeAngstrom, bool logarithmic);
// "Full Range": the largest centred area, the group takes it, the tip moves to its start.
void UseFullRange(int buffer);

// ---- Rotation, direction, presets ------------------------------------------------------------
// Limits to -360 .. 360 (below 0.001 in magnitude 0), sets the group and sends it; the value set.
float SetScanRotation(int buffer, float degrees);
// Slow-scan direction of the next scan (0 up, 1 down) for the current group; blocks "continue".
void SetNextScanDirection(int direction);
void ToggleScanDirection();
// A preset of n scans: n > 0, or -1 for continuous; anything else is refused (false).
bool SetScanPreset(int scans);
// The largest preset: scripts read the count back as a 16-bit number.
inline constexpr int kMaxScanPreset = 32767;

// ---- START and continue ----------------------------------------------------------------------
struct StartButtonState {
  bool shown = false;
  bool stopPicture = false;  // a scan runs or is being started: START shows the stop picture
  bool continueEnabled = false;
  bool directionEnabled = false;  // "Up" and "Down"
  const char* hiddenReason = "";  // why a hidden START cannot be offered, shown in its place
};
StartButtonState ComputeStartButtons(int buffer);

}  // namespace quorra
