#pragma once
// Where a buffer's scan area lies inside the scanner range: display units, the overscan and
// hysteresis margins, moving and centring the area, the largest area, the length limits with the
// origin at the lower-left corner, and the clipping of the area's outline to the range picture.
// Starts and ranges are in Angstrom, lengths in nm (a length L covers 10 L Angstrom).
#include <cstdint>

#include "data/buffer_banks.h"

namespace quorra {

// Runs fn on each buffer record of the group of `buffer`, from the group's first buffer on while
// the group id matches: what a grouped buffer takes, its whole group takes.
template <typename Fn>
void ForEachGroupMember(int buffer, Fn fn)
{
  int first = buffer;
  FindGroupFirstBuffer(buffer, first);
  const int32_t id = BufferAt(buffer).Group_id;
  for (int b = first; b < MaxBuffers && BufferAt(b).Group_id == id; ++b) fn(BufferAt(b));
}

// Angstrom in the buffer's display unit along x or y (nm, or um above a 20 um range).
double ScanXToUnit(float angstrom, int buffer);
double ScanYToUnit(float angstrom, int buffer);

// The margin in percent added on each side: half the scanner's hysteresis plus the overscan of the
// live settings, always of the current buffer.
double EffectiveOverscanX();
double EffectiveOverscanY();

// Whether an area of `length` from `start` fits `range` with the margins on both sides (all nm).
bool AreaFitsX(double start, double length, double range);
bool AreaFitsY(double start, double length, double range);

// Moves the buffer's area by dx, dy display units (turned by the scan rotation when `relative`).
// With `move` each axis is clamped into the range and taken, for the whole group, only when its
// margins still fit; with `send` too the area goes to the controller and the tip moves there.
// Without `move` nothing changes. The Scan page's picture is redrawn in every case. Returns 1.
int MoveScanArea(int buffer, float dx, float dy, int move, int send, int relative);
// Moves the area to the middle of the range and sends it (nothing in View mode).
void CentreScanArea(int buffer);
// The largest lengths that fit the range with the buffer's margins (the smaller of both for a
// square scan), then centred and sent (nothing in View mode).
void ComputeMaxScanLength(int buffer);

// With the origin at the lower-left corner the corner stays at `start` and `length` is shortened
// until the area with its margins fits (all nm): first the left margin to the space before the
// corner, then the right end to the range. 1 when the left margin fitted without shortening and
// the right end fitted, else 0.
int ClampLowerLeftLengthX(double start, float* length, double range);
int ClampLowerLeftLengthY(double start, float* length, double range);

// The two numbers of the Scan page's origin fields: the lower-left corner, or with the origin at
// the centre the scan centre relative to the range centre; magnitudes below 0.001 read as 0.
struct ScanOrigin {
  double x = 0, y = 0;
};
ScanOrigin ScanOriginOf(int buffer);

// The larger of the two ranges in Angstrom; the y range when they are equal.
float MaxScanRange(int buffer);

// The message that refuses a scan start because the area with the plain overscan (no hysteresis)
// leaves the range, or null. The end may pass the range by up to 1 Angstrom.
const char* ScanAreaStartRefusal(const BufferRecord& record, float overscanXPercent, float overscanYPercent);

// A segment of the outline clipped to the picture's rectangle. `drawn` is false when no part of it
// lies inside or its length is 0; `clipped` is true when an end had to move onto the border.
struct ClippedSegment {
  bool drawn = false;
  bool clipped = false;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};
ClippedSegment ClipSegment(double x1, double y1, double x2, double y2, double xmin, double xmax, double ymin,
                           double ymax);

}  // namespace quorra
