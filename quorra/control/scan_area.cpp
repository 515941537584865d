/*
 * Keeps a buffer's scan area inside the scanner range. Moves, centring and the maximum length all
 * end in MoveScanArea, which works in nm, tests the margins and writes the accepted start back in
 * Angstrom to the whole group before the tip is sent there. The length clamps, the start refusal
 * and the outline clipping are separate calculations that change no buffer record.
 */
#include "control/scan_area.h"

#include <algorithm>
#include <cmath>

#include "control/scan_parameter_handoff.h"
#include "control/services.h"
#include "data/buffer_banks.h"
#include "data/view_only_state.h"

namespace quorra {

namespace {

constexpr double kDegreesToRadians = 0.017453292519944444;
// 2 / 99: the largest length L with L (1 + 0.02 o) inside the range, for the margins of o percent
// of L on each side, rounded the way the scan page has always rounded it.
constexpr double kMarginPerPercent = 0.020202020202020204;

// The margin is a percentage of the length, not of the range: start 10, length 100 and margin 10
// reach from 0 to 120, so a range of 120 just fits.
bool AxisFits(double start, double length, double range, double margin)
{
  const double s0 = start - margin * length * 0.01;
  return s0 >= 0.0 && s0 + (1.0 + 0.02 * margin) * length <= range;
}

// Start 5, length 100 and margin 10 would begin at -5, so the length becomes 100 * 5 / 10 = 50 and
// the result 0. A zero margin skips this step, which would divide by it.
int ClampLowerLeftLength(double start, float* length, double range, double margin)
{
  double l = *length;
  double s0 = start - margin * l * 0.01;
  const bool leftFitted = s0 >= 0.0 || margin == 0.0;
  if (s0 < 0.0 && margin != 0.0) {
    l = 100.0 * start / margin;
    s0 = start - margin * l * 0.01;
  }
  int result = leftFitted ? 1 : 0;
  if (s0 + (1.0 + 0.02 * margin) * l > range) {
    // Range 100, start 60 and margin 10 give 40 - 4 = 36; the right end with its margin is then 60
    // + 1.1 * 36 = 99.6. The length only shrinks here, so a positive left margin that fitted still
    // fits.
    l = (range - start) - (range - start) * margin * 0.01;
    result = 0;
  }
  *length = static_cast<float>(l);
  return result;
}

// One axis of a move: the clamped new start in nm when its margins fit, else the old one.
float MovedStart(float startAngstrom, double stepNm, float lengthNm, double rangeNm, bool fits(double, double, double))
{
  // The clamp ignores the margins and the test after it does not. With range 100, length 50 and a
  // wanted start of 80, the start becomes 50: taken at margin 0, but at margin 2 the end would be
  // 101 and the old start stays. The lower limit comes last, so a length above the range gives 0,
  // not a negative start.
  double s = stepNm + startAngstrom * 0.1;
  s = std::min(s, rangeNm - lengthNm);
  s = std::max(s, 0.0);
  return fits(s, lengthNm, rangeNm) ? static_cast<float>(10.0 * s) : startAngstrom;
}

}  // namespace

double ScanXToUnit(float angstrom, int buffer)
{
  return angstrom / (BufferAt(buffer).x_unit_factor * 10.0);
}
double ScanYToUnit(float angstrom, int buffer)
{
  return angstrom / (BufferAt(buffer).y_unit_factor * 10.0);
}

double EffectiveOverscanX()
{
  return 0.5 * CurrentRecord().calibration.values[kCalHysteresisX] + g_scanSettings.OverscanXPrcnt;
}
double EffectiveOverscanY()
{
  return 0.5 * CurrentRecord().calibration.values[kCalHysteresisY] + g_scanSettings.OverscanYPrcnt;
}

bool AreaFitsX(double start, double length, double range)
{
  return AxisFits(start, length, range, EffectiveOverscanX());
}
bool AreaFitsY(double start, double length, double range)
{
  return AxisFits(start, length, range, EffectiveOverscanY());
}

int MoveScanArea(int buffer, float dx, float dy, int move, int send, int relative)
{
  BufferRecord& r = BufferAt(buffer);
  const double rangeX = r.range_x * 0.1;
  const double rangeY = r.range_y * 0.1;
  double stepX = dx, stepY = dy;
  if (relative) {
    // Turned while still in display units, before the unit factors apply: at 90 degrees a step of
    // (1, 0) becomes (0, 1).
    const double t = r.scan_rot * kDegreesToRadians;
    stepX = dx * std::cos(t) - dy * std::sin(t);
    stepY = dy * std::cos(t) + dx * std::sin(t);
  }
  if (move) {
    // Both starts are computed before the loop writes to the group, since r is itself a member.
    // Each axis is decided alone, so x can move while y stays.
    const float startX = MovedStart(r.start_x, stepX * r.x_unit_factor, r.length_x, rangeX, AreaFitsX);
    const float startY = MovedStart(r.start_y, stepY * r.y_unit_factor, r.length_y, rangeY, AreaFitsY);
    ForEachGroupMember(buffer, [&](BufferRecord& m) {
      m.start_x = startX;
      m.start_y = startY;
    });
    if (send) MoveTipToScanStart(buffer);
  }
  control().DrawScanArea();
  return 1;
}

void CentreScanArea(int buffer)
{
  if (g_viewOnly) return;
  const BufferRecord& r = BufferAt(buffer);
  // The wanted start minus the present one, in display units. Range 1000 Angstrom, length 40 nm,
  // start 100 Angstrom and unit factor 1 give 30 - 10 = 20. The move is not relative, because a
  // scan rotation would turn this step away from the middle.
  const double dx = (r.range_x - 10.0 * r.length_x) / (10.0 * r.x_unit_factor) * 0.5 - ScanXToUnit(r.start_x, buffer);
  const double dy = (r.range_y - 10.0 * r.length_y) / (10.0 * r.y_unit_factor) * 0.5 - ScanYToUnit(r.start_y, buffer);
  MoveScanArea(buffer, static_cast<float>(dx), static_cast<float>(dy), 1, 1, 0);
}

void ComputeMaxScanLength(int buffer)
{
  if (g_viewOnly) return;
  BufferRecord& r = BufferAt(buffer);
  const double oX = 0.5 * r.calibration.values[kCalHysteresisX] + g_scanSettings.OverscanXPrcnt;
  const double oY = 0.5 * r.calibration.values[kCalHysteresisY] + g_scanSettings.OverscanYPrcnt;
  double lx = r.range_x * 0.1, ly = r.range_y * 0.1;
  // Slightly more than the exact 0.02 per percent leaves slack for the margin test of the centring
  // move. Range 100 and margin 10 give about 83.19; centred, it starts at 8.40 and needs 8.32 on
  // each side.
  if (oX != 0.0) lx /= 1.0 + oX * kMarginPerPercent;
  if (oY != 0.0) ly /= 1.0 + oY * kMarginPerPercent;
  if (r.square_scan) lx = ly = std::min(lx, ly);
  r.length_x = static_cast<float>(lx);
  r.length_y = static_cast<float>(ly);
  // Comes after the lengths are stored, because the centring reads them from the record.
  CentreScanArea(buffer);
}

int ClampLowerLeftLengthX(double start, float* length, double range)
{
  return ClampLowerLeftLength(start, length, range, EffectiveOverscanX());
}
int ClampLowerLeftLengthY(double start, float* length, double range)
{
  return ClampLowerLeftLength(start, length, range, EffectiveOverscanY());
}

ScanOrigin ScanOriginOf(int buffer)
{
  const BufferRecord& r = BufferAt(buffer);
  ScanOrigin o{ScanXToUnit(r.start_x, buffer), ScanYToUnit(r.start_y, buffer)};
  if (!g_scanSettings.Origin_lowleft) {
    // Start plus half the length minus half the range: start 300 Angstrom, length 40 nm and range
    // 1000 Angstrom at unit factor 1 give 30 + (40 - 100) / 2 = 0.
    o.x += (r.length_x - r.range_x * 0.1) / (2.0 * r.x_unit_factor);
    o.y += (r.length_y - r.range_y * 0.1) / (2.0 * r.y_unit_factor);
  }
  if (std::fabs(o.x) < 0.001) o.x = 0.0;
  if (std::fabs(o.y) < 0.001) o.y = 0.0;
  return o;
}

float MaxScanRange(int buffer)
{
  const BufferRecord& r = BufferAt(buffer);
  return r.range_x > r.range_y ? r.range_x : r.range_y;
}

const char* ScanAreaStartRefusal(const BufferRecord& r, float overscanX, float overscanY)
{
  // Everything is compared in Angstrom. The 1 Angstrom of tolerance applies only to the far end; a
  // start below 0 by any amount is refused. The first failing test decides the message, both
  // starts before both ends.
  const double lx = 10.0 * r.length_x, ly = 10.0 * r.length_y;
  const double x0 = r.start_x - overscanX * lx * 0.01;
  const double y0 = r.start_y - overscanY * ly * 0.01;
  const double wx = lx * (1.0 + 0.02 * overscanX);
  const double wy = ly * (1.0 + 0.02 * overscanY);
  if (x0 < 0.0) return "Unable to START scan: X scan start < 0!";
  if (y0 < 0.0) return "Unable to START scan: Y scan start < 0!";
  if (x0 + wx > r.range_x + 1.0) return "Unable to START scan: X scan out of range!";
  if (y0 + wy > r.range_y + 1.0) return "Unable to START scan: Y scan out of range!";
  return nullptr;
}

// Liang-Barsky: a segment that crosses the rectangle keeps its inner part, whichever sides its
// ends lie beyond. Dropping every edge whose two ends lie outside the x interval would leave an
// area wider than the range with no outline and no "SCAN CLIPPED !" at all: the operator would see
// nothing of an area the scanner cannot reach.
ClippedSegment ClipSegment(double x1, double y1, double x2, double y2, double xmin, double xmax, double ymin,
                           double ymax)
{
  ClippedSegment s;
  const double dx = x2 - x1, dy = y2 - y1;
  if (dx == 0.0 && dy == 0.0) return s;
  // t0 and t1 bound the visible part as fractions of the segment. From (-5, 5) to (15, 5) in a 0
  // to 10 square, the left side gives 5 / 20 = 0.25 and the right 15 / 20 = 0.75, so x runs from 0
  // to 10.
  double t0 = 0.0, t1 = 1.0;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {x1 - xmin, xmax - x1, y1 - ymin, ymax - y1};
  for (int i = 0; i < 4; ++i) {
    // Parallel to this side: outside it nothing can be visible, inside it the side sets no limit,
    // and the division is avoided.
    if (p[i] == 0.0) {
      if (q[i] < 0.0) return s;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0.0)
      t0 = std::max(t0, t);
    else
      t1 = std::min(t1, t);
  }
  if (t0 > t1) return s;
  s.clipped = t0 > 0.0 || t1 < 1.0;
  s.x1 = x1 + t0 * dx;
  s.y1 = y1 + t0 * dy;
  s.x2 = x1 + t1 * dx;
  s.y2 = y1 + t1 * dy;
  // A segment that only touches a corner shrinks to a point: clipped is set, but nothing is drawn.
  s.drawn = s.x1 != s.x2 || s.y1 != s.y2;
  return s;
}

}  // namespace quorra
