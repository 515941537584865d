/*
 * Turns the shared table of plotted points into export text and into the numbers shown for two
 * cursors. The plots must have filled the table first. A line profile is scaled with the buffer
 * record at the time of the call, while the points of spectra and distributions need no RawToValue
 * step. For the cursors, two ReadCursor results go into DifferenceOfCursors, and
 * IntegralBetweenCursors takes an in-plane distance such as the one found there to weight a line
 * profile.
 */
#include "analysis/cross_section_export.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "data/buffer_banks.h"
#include "display/length_unit.h"
#include "display/sample_values.h"
#include "platform/cformat.h"

namespace quorra {

// The table gets its full size on the first call. Callers check indexes against kProfilePointCount
// and not against size(), so it must not be shrunk or cleared.
std::vector<ProfilePoint>& ProfilePoints()
{
  static std::vector<ProfilePoint> points(kProfilePointCount);
  return points;
}

namespace {

// Indexed by the profile kind, so the order must follow the kind constants. The plot titles number
// their kinds differently.
constexpr const char* kKindNames[6] = {"Horizontal Cross Section", "Vertical Cross Section", "Cross Section",
                                       "Horizontal Powerspectrum", "Data Distribution",      "Vertical Powerspectrum"};
// The Angstrom sign as one Latin-1 byte, so text that holds it is not valid UTF-8.
constexpr const char* kAngstrom = "\xC5";

// The points up to the end marker (plot x -1), or the whole table.
size_t MarkedCount(const std::vector<ProfilePoint>& points)
{
  // A shorter curve leaves entries of an earlier, longer one behind it, so the marker decides
  // where to stop. With the marker at index 256, the first 256 points count.
  for (size_t i = 0; i < points.size(); ++i)
    if (points[i].plotX == -1) return i;
  return points.size();
}

std::string BufferName(const BufferRecord& record)
{
  // The length is bounded by the field's size because a name that fills the field may have no
  // terminating zero.
  return std::string(record.buffername, strnlen(record.buffername, sizeof record.buffername));
}

// The end points, the unit line and the n value lines of a line profile from the main or the
// overlay fields, in the scales and unit of `buffer`.
std::string LineProfileLines(const CrossSectionExport& q, int buffer, float lineLength, bool overlay)
{
  const BufferRecord& record = BufferAt(buffer);
  const std::vector<ProfilePoint>& points = ProfilePoints();
  const std::string end = q.lineEnd;
  // The count is capped at the table size, and the empty return below keeps points[n - 1] from
  // indexing before the table.
  const int32_t n = std::min<int32_t>(q.pointCount, kProfilePointCount);
  if (n <= 0) return {};
  char unit[16] = {};
  GetBufferUnitText(buffer, unit);
  // Angstrom per sample: a length of 100 over 500 samples gives 100 * 10 / 500 = 2, so column 50
  // lies at 100. A record without samples gets 0 instead of a division by zero.
  const double xStep = record.samples_x > 0 ? record.length_x * 10.0 / record.samples_x : 0.0;
  const double yStep = record.samples_y > 0 ? record.length_y * 10.0 / record.samples_y : 0.0;
  const auto x = [overlay](const ProfilePoint& p) { return double(overlay ? p.overlayX : p.x); };
  const auto y = [overlay](const ProfilePoint& p) { return double(overlay ? p.overlayY : p.y); };
  const ProfilePoint& first = points[0];
  const ProfilePoint& last = points[size_t(n - 1)];
  std::string text = FormatC("End points on Image: (%e,%e), (%e,%e)", x(first) * xStep, y(first) * yStep,
                             x(last) * xStep, y(last) * yStep) +
                     end;
  text += FormatC("All x,y units: %s, z units: %s", kAngstrom, unit) + end;
  for (int32_t i = 0; i < n; ++i) {
    float z = 0.0f;
    const float v = overlay ? points[size_t(i)].overlayValue : points[size_t(i)].value;
    // Casting a float that does not fit int32_t is undefined. Values beyond 2.0e9 either way, and
    // NaN, which fails both comparisons, therefore go in as code 0.
    RawToValue(record, record.source_mode, v > -2.0e9f && v < 2.0e9f ? static_cast<int32_t>(v) : 0, z, 1);
    text += FormatC("%e\t%e", double(i) * lineLength / n, z) + end;
  }
  return text;
}

}  // namespace

std::string CrossSectionExportText(const CrossSectionExport& q)
{
  if (q.kind < 0 || q.kind > 5 || q.buffer < 0 || q.buffer >= MaxBuffers) return {};
  const BufferRecord& record = BufferAt(q.buffer);
  const std::vector<ProfilePoint>& points = ProfilePoints();
  const std::string end = q.lineEnd;
  std::string text = FormatC("%s of Image '%s'", kKindNames[q.kind], BufferName(record).c_str()) + end;
  char unit[16] = {};
  GetBufferUnitText(q.buffer, unit);
  const double xStep = record.samples_x > 0 ? record.length_x * 10.0 / record.samples_x : 0.0;
  const double yStep = record.samples_y > 0 ? record.length_y * 10.0 / record.samples_y : 0.0;
  if (q.kind == kHorizontalSpectrum || q.kind == kVerticalSpectrum) {
    text += "horizontal units: Hz, vertical units: arbitrary" + end;
    text += q.kind == kHorizontalSpectrum
                ? FormatC("Y coordinate on Image: %e %s", q.startSample * yStep, kAngstrom) + end
                : FormatC("X coordinate on Image: %e %s", q.startSample * xStep, kAngstrom) + end;
  } else if (q.kind == kDistribution) {
    text += FormatC("horizontal units: %s, vertical units: samples", unit) + end;
  }
  // Relies on the numbering of the kinds: 3 to 5 are the spectra and the distribution, whose
  // length comes from the end marker. Line profiles take theirs from q.pointCount.
  if (q.kind >= kHorizontalSpectrum) {
    const size_t n = MarkedCount(points);
    for (size_t i = 0; i < n; ++i) text += FormatC("%e\t%e", points[i].x, points[i].value) + end;
    return text;
  }
  return text + LineProfileLines(q, q.buffer, q.lineLength, false);
}

std::string CrossSectionOverlayText(const CrossSectionExport& q, int overlayBuffer, float overlayLineLength)
{
  if (q.kind < kHorizontalProfile || q.kind > kFreeProfile || overlayBuffer < 0 ||
      overlayBuffer >= std::min(LoadBufferCount(), MaxBuffers))
    return {};
  // Only the buffer and the line length differ from the main section. The number of lines stays
  // q.pointCount, since both curves share the entries of the table.
  const std::string end = q.lineEnd;
  return FormatC("Overlay %s of Image '%s'", kKindNames[q.kind], BufferName(BufferAt(overlayBuffer)).c_str()) + end +
         LineProfileLines(q, overlayBuffer, overlayLineLength, true);
}

}  // namespace quorra

namespace quorra {

namespace {

bool ShowsSpectrum(int kind, const BufferRecord& record)
{
  // The kind alone does not decide: on a buffer flagged as a spectrum even a line profile reads in
  // Hz and percent. A distribution on such a buffer would also count, so callers test for that
  // kind ahead of this result.
  return record.fft_flag == 1 || kind == kHorizontalSpectrum || kind == kVerticalSpectrum;
}

std::string Fixed(double value)
{
  return FormatC("%6.2f", value);
}

void LengthText(double angstrom, std::string& text, std::string& unit)
{
  float value = float(angstrom);
  char u[16] = {};
  // The number is formatted after this call, from the same variable that was handed to it, so that
  // text and unit belong together.
  FormatLengthUnit(value, u);
  text = Fixed(value);
  unit = u;
}

void ValueText(int buffer, double physical, std::string& text, std::string& unit)
{
  float value = float(physical);
  char u[16] = {};
  GetBufferUnitsByIndex(buffer, value, u);
  text = Fixed(value);
  unit = u;
}

double PhysicalOf(const BufferRecord& record, float pointValue)
{
  float z = 0.0f;
  RawToValue(record, record.source_mode,
             pointValue > -2.0e9f && pointValue < 2.0e9f ? static_cast<int32_t>(pointValue) : 0, z, 1);
  return z;
}

}  // namespace

CursorReadout ReadCursor(int kind, int buffer, int32_t index)
{
  CursorReadout c;
  // An index off the table or a bad buffer leaves valid false, which DifferenceOfCursors checks
  // before it uses the numbers.
  if (buffer < 0 || buffer >= MaxBuffers || index < 0 || index >= kProfilePointCount) return c;
  const BufferRecord& record = BufferAt(buffer);
  const ProfilePoint& p = ProfilePoints()[size_t(index)];
  c.valid = true;
  if (kind == kDistribution) {
    c.x = p.x;
    ValueText(buffer, p.x, c.xText, c.xUnit);
    c.z = p.value;
    c.zText = Fixed(p.value);
    c.zUnit = "samples";
  } else if (ShowsSpectrum(kind, record)) {
    c.x = p.x;
    c.xText = Fixed(p.x);
    c.xUnit = "Hz";
    c.z = p.value;
    c.zText = Fixed(p.value);
    c.zUnit = "%";
  } else {
    c.x = record.samples_x > 0 ? p.x * record.length_x * 10.0 / record.samples_x : 0.0;
    c.y = record.samples_y > 0 ? p.y * record.length_y * 10.0 / record.samples_y : 0.0;
    c.z = PhysicalOf(record, p.value);
    LengthText(c.x, c.xText, c.xUnit);
    LengthText(c.y, c.yText, c.yUnit);
    ValueText(buffer, c.z, c.zText, c.zUnit);
    c.marksImage = true;
    c.column = static_cast<int32_t>(p.x);
    c.row = static_cast<int32_t>(p.y);
  }
  return c;
}

CursorDifferences DifferenceOfCursors(int kind, int buffer, const CursorReadout& a, const CursorReadout& b)
{
  CursorDifferences d;
  if (!a.valid || !b.valid || buffer < 0 || buffer >= MaxBuffers) return d;
  const BufferRecord& record = BufferAt(buffer);
  if (kind == kDistribution) {
    d.shown = true;
    LengthText(b.x - a.x, d.dx, d.dxUnit);
    d.dz = Fixed(b.z - a.z);
    d.dzUnit = "samples";
  } else if (!ShowsSpectrum(kind, record)) {
    d.shown = true;
    // Signed, second cursor minus first. Differences of 3, 4 and 12 give a length of 13 but a
    // lateral distance of 5, because lateral leaves out z. Spectra get no differences, so shown
    // stays false for them.
    const double dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    LengthText(dx, d.dx, d.dxUnit);
    LengthText(dy, d.dy, d.dyUnit);
    ValueText(buffer, dz, d.dz, d.dzUnit);
    d.length = Fixed(std::sqrt(dx * dx + dy * dy + dz * dz));
    d.lengthUnit = kAngstrom;
    d.lateral = std::sqrt(dx * dx + dy * dy);
  }
  return d;
}

CursorIntegral IntegralBetweenCursors(int kind, int buffer, int32_t first, int32_t second, double lateral)
{
  CursorIntegral integral;
  // Equal indexes must return here, because lateral is divided by first - second below.
  if (first == second || buffer < 0 || buffer >= MaxBuffers) return integral;
  const BufferRecord& record = BufferAt(buffer);
  const bool spectrum = ShowsSpectrum(kind, record);
  const bool lineProfile = kind != kDistribution && !spectrum;
  double weight = 1.0;
  std::string xUnit, zUnit;
  if (lineProfile) {
    // The width of one point in nm: 1000 Angstrom over 50 points is 20 Angstrom, or 2 nm. Heights
    // take a second factor of 0.1 below to bring z from Angstrom to nm, which makes the weight
    // 0.2.
    weight = std::fabs(lateral / double(first - second)) * 0.1;
    xUnit = "nm";
    char unit[16] = {};
    GetBufferUnitText(buffer, unit);
    zUnit = unit;
    if (IsHeightData(record)) {
      weight *= 0.1;
      zUnit = "nm";
    }
  }
  double sum = 0.0;
  if (first >= 0 && second >= 0) {
    // Both end points are summed, so cursors at 10 and 60 add 51 values, in whichever order they
    // are given. A negative index skips the loop and the result shows a sum of 0.
    const int32_t low = std::min(first, second), high = std::min(std::max(first, second), kProfilePointCount - 1);
    for (int32_t i = low; i <= high; ++i) {
      const float v = ProfilePoints()[size_t(i)].value;
      sum += weight * (lineProfile ? PhysicalOf(record, v) : double(v));
    }
  }
  integral.shown = true;
  integral.value = Fixed(sum);
  if (kind == kDistribution) {
    integral.label = "Sum over Z within cursors";
    integral.unit = "samples";
  } else if (spectrum) {
    integral.label = "Sum over Z within cursors";
    integral.unit = "%*Hz";
  } else {
    integral.label = "Integral between cursors";
    const std::string unit = zUnit + "*" + xUnit;
    // "*nm" alone has three characters, so a unit is set only when the buffer supplied a z unit.
    if (unit.size() > 3) integral.unit = unit;
  }
  return integral;
}

}  // namespace quorra
