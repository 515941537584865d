/*
 * Turns grid points clicked on a calibration image into sensitivity factors and hysteresis
 * percentages. PlaceCalibrationGridPoint drives the sequence: the point is stored as a text line,
 * drawn, fitted for the chosen axis and reported to the list views. The point lines are the only
 * store, so drawing and fitting parse them again. Fit results go to a second list of lines, with
 * one per axis and series. ApplyAxis has to set the axis first, because the fits and the
 * hysteresis step return at once when theirs is not selected.
 */
#include "data/cal_factor_tabulator.h"

#include <cmath>

#include <QPainter>

#include "data/buffer_banks.h"
#include "data/buffer_window_utils.h"
#include "data/services.h"
#include "display/tile_drawing.h"
#include "platform/cformat.h"

namespace quorra {

CalFactorTabulator g_calFactorTabulator;

namespace {

// Determinant of a 3 x 3 matrix, expanded along its first row.
double Determinant(const double m[3][3])
{
  return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
         m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// A line shorter than the prefix compares unequal, so no length check is needed.
bool StartsWith(const std::string& line, const std::string& prefix)
{
  return line.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

// Fits w = a + b * u + c * u * u by least squares and returns b and c; a absorbs the arbitrary
// origin. Dividing by firstOrder turns positions back into voltages. Positions 0, 500, 1000 and so
// on with firstOrder 50 give u = 0, 10, 20; a spacing of 50 nm gives w = 0, 500, 1000, hence b =
// 50 and c = 0. On false, b and c are untouched.
bool FitSensitivity(std::vector<float> measured, float firstOrder, float spacingNm, double& b, double& c)
{
  const size_t n = measured.size();
  if (n < static_cast<size_t>(kMinFitPoints) || n > static_cast<size_t>(kMaxFitPoints)) return false;
  // A zero factor would turn every position into infinity and the fit into NaN.
  if (firstOrder == 0.0f) return false;
  // Points may be clicked in any order: nominal positions follow the measured order.
  for (size_t pass = 0; pass + 1 < n; ++pass)
    for (size_t i = 0; i + 1 < n - pass; ++i)
      if (measured[i] > measured[i + 1]) std::swap(measured[i], measured[i + 1]);

  double su = 0, su2 = 0, su3 = 0, su4 = 0, sw = 0, suw = 0, su2w = 0;
  for (size_t i = 0; i < n; ++i) {
    const double u = static_cast<double>(measured[i]) / firstOrder;
    // Each sorted point counts as the next grid line, so a skipped line or a double click shifts
    // all later nominal positions. The factor 10 converts nanometres to angstroms.
    const double w = static_cast<double>(i) * spacingNm * 10.0;
    su += u;
    su2 += u * u;
    su3 += u * u * u;
    su4 += u * u * u * u;
    sw += w;
    suw += u * w;
    su2w += u * u * w;
  }
  const double count = static_cast<double>(n);
  const double d[3][3] = {{count, su, su2}, {su, su2, su3}, {su2, su3, su4}};
  const double det = Determinant(d);
  // Coinciding positions leave the system singular: no series line rather than infinities.
  if (det == 0.0 || !std::isfinite(det)) return false;
  // Cramer's rule: db has the right-hand side in the second column for b, dc in the third for c.
  const double db[3][3] = {{count, sw, su2}, {su, suw, su3}, {su2, su2w, su4}};
  const double dc[3][3] = {{count, su, sw}, {su, su2, suw}, {su2, su3, su2w}};
  b = Determinant(db) / det;
  c = Determinant(dc) / det;
  return true;
}

std::string FormatGridPointLine(const GridPoint& p)
{
  // Two decimals are all that survives, as this text is what the fit reads back: 12.346 becomes
  // 12.35. The spaces between fields keep wide numbers separable.
  return FormatC("%2i %8.2f %8.2f %8i %8i %8i", p.number, p.x, p.y, p.column, p.row, p.buffer);
}

bool ParseGridPointLine(const std::string& line, GridPoint& p)
{
  return ScanC(line.c_str(), "%i %f %f %i %i %i", &p.number, &p.x, &p.y, &p.column, &p.row, &p.buffer) == 6;
}

// An unknown axis letter or a series outside 1 to 4 leaves the previous choice standing. A known
// letter sets one flag and clears the other two.
void CalFactorTabulator::ApplyAxis()
{
  if (m_axis == 'X' || m_axis == 'Y' || m_axis == 'H') {
    m_xSeries = m_axis == 'X';
    m_ySeries = m_axis == 'Y';
    m_hysteresis = m_axis == 'H';
  }
  if (m_series >= 1 && m_series <= 4) m_seriesChoice = m_series;
}

// Only the points go; series results stay, so several series can be collected one after another.
void CalFactorTabulator::StartPlacement()
{
  m_pointLines.clear();
}

int32_t CalFactorTabulator::ChosenSeries() const
{
  return m_seriesChoice >= 1 && m_seriesChoice <= 3 ? m_seriesChoice : 4;
}

void CalFactorTabulator::RemoveLinesStarting(const std::string& prefix)
{
  std::erase_if(m_seriesLines, [&](const std::string& line) { return StartsWith(line, prefix); });
}

void CalFactorTabulator::Fit(char axis)
{
  if (!m_record || !(axis == 'X' ? m_xSeries : m_ySeries)) return;
  std::vector<float> positions;
  for (const std::string& line : m_pointLines) {
    GridPoint point;
    if (ParseGridPointLine(line, point)) positions.push_back(axis == 'X' ? point.x : point.y);
  }
  const float firstOrder = m_record->calibration.values[axis == 'X' ? kCalXSens0 : kCalYSens0];
  double b = 0, c = 0;
  // A failed fit keeps the line from an earlier one, which is why ClearPoint removes lines before
  // fitting again.
  if (!FitSensitivity(positions, firstOrder, m_gridSpacing, b, c)) return;
  m_firstOrderResult = b;
  m_secondOrderResult = c;

  const int32_t series = ChosenSeries();
  // The prefix, such as "X 2", identifies the line. A new result replaces that line in place, so
  // the list keeps its order and gains no duplicate.
  const std::string prefix = FormatC("%c %i", axis, series);
  const float lineFreq = g_bufferTable[g_currentBuffer] ? g_bufferTable[g_currentBuffer]->line_freq : 0.0f;
  const std::string text = FormatC("%c %i %8f %8f %8f %8f", axis, series, b, c, static_cast<double>(lineFreq),
                                   static_cast<double>(GetZbias()));
  for (std::string& line : m_seriesLines)
    if (StartsWith(line, prefix)) {
      line = text;
      return;
    }
  m_seriesLines.push_back(text);
}

void CalFactorTabulator::PaintPoints(QPainter& painter,
                                     const std::function<QPoint(int buffer, int column, int row)>& toTile) const
{
  // The Y series marks its points with an upright cross, the others with a diagonal one; the
  // offsets put the icon's corner where the image window's icons have theirs.
  const QPoint offset = m_ySeries ? QPoint(-30, -18) : QPoint(-16, -32);
  painter.setBackgroundMode(Qt::TransparentMode);
  for (const std::string& line : m_pointLines) {
    GridPoint point;
    if (!ParseGridPointLine(line, point) || point.column < 0 || point.row <= 0) continue;
    // The offset and the 16 pixels to the centre add up to (-14, -2) for the Y series and (0, -16)
    // for the others, relative to the sample's tile point.
    const QPoint corner = toTile(point.buffer, point.column, point.row) + offset;
    const QPoint centre = corner + QPoint(16, 16);
    painter.setPen(m_ySeries ? Qt::cyan : Qt::yellow);
    if (m_ySeries) {
      painter.drawLine(centre - QPoint(6, 0), centre + QPoint(6, 0));
      painter.drawLine(centre - QPoint(0, 6), centre + QPoint(0, 6));
    } else {
      painter.drawLine(centre - QPoint(5, 5), centre + QPoint(5, 5));
      painter.drawLine(centre + QPoint(-5, 5), centre + QPoint(5, -5));
    }
    painter.drawText(corner + QPoint(11, 11), QString::fromLatin1(FormatC("%i", point.number).c_str()));
  }
}

void CalFactorTabulator::DrawPoints()
{
  PaintScreenBitmap([this](QPainter& dc) { PaintPointsOnTiles(dc); });
}

void CalFactorTabulator::PaintPointsOnTiles(QPainter& painter) const
{
  PaintPoints(painter, [](int buffer, int column, int row) {
    const TilePoint p = SampleToTilePoint(buffer, column, row);
    return QPoint(p.x, p.y);
  });
}

void CalFactorTabulator::FitX()
{
  Fit('X');
}
void CalFactorTabulator::FitY()
{
  Fit('Y');
}

// Uses just the first two points, taken as the same feature seen twice. With a single point both
// are equal and the differences are 0.
void CalFactorTabulator::ComputeHysteresis()
{
  if (!m_hysteresis || !m_record || m_pointLines.empty()) return;
  GridPoint first, second;
  if (!ParseGridPointLine(m_pointLines[0], first)) return;
  second = first;
  if (m_pointLines.size() > 1 && !ParseGridPointLine(m_pointLines[1], second)) return;
  float* values = m_record->calibration.values;
  // The scan length counts ten times, as in the data files: points 10 apart on a length_x of 100
  // give 10 * 100 / 1000 = 1 percent.
  const double hx = (first.x - second.x) * 100.0 / (10.0 * m_record->length_x);
  const double hy = (first.y - second.y) * 100.0 / (10.0 * m_record->length_y);
  // A zero scan length gives no percentage at all; only a real one is kept.
  auto store = [&](double value, int index) {
    if (std::isfinite(value) && IsAcceptedHysteresis(value)) {
      values[index] = static_cast<float>(value);
      if (m_changedScanner) *m_changedScanner = 1;
    }
  };
  store(hx, kCalHysteresisX);
  store(hy, kCalHysteresisY);
  // Reports what the record now holds, so a rejected percentage shows the previous value.
  const std::string text = FormatC("Hysteresis (x,y): %f %f", static_cast<double>(values[kCalHysteresisX]),
                                   static_cast<double>(values[kCalHysteresisY]));
  for (std::string& line : m_seriesLines)
    if (StartsWith(line, "Hyst")) {
      line = text;
      return;
    }
  m_seriesLines.push_back(text);
}

// Results of other series and the hysteresis line remain in the list.
void CalFactorTabulator::ClearList()
{
  m_pointLines.clear();
  const int32_t series = ChosenSeries();
  RemoveLinesStarting(FormatC("X %i", series));
  RemoveLinesStarting(FormatC("Y %i", series));
}

// The index counts from 0 while point numbers start at 1. Later points are renumbered by position
// so that AppendPoint, which uses size + 1, continues without a gap or a repeat.
void CalFactorTabulator::ClearPoint(int index)
{
  if (index < 0 || index >= static_cast<int>(m_pointLines.size())) return;
  m_pointLines.erase(m_pointLines.begin() + index);
  int32_t number = 1;
  for (std::string& line : m_pointLines) {
    GridPoint point;
    if (ParseGridPointLine(line, point)) {
      point.number = number;
      line = FormatGridPointLine(point);
    }
    ++number;
  }
  // The old results include the deleted point. If too few points remain for a fit, the series ends
  // up without a line.
  const int32_t series = ChosenSeries();
  RemoveLinesStarting(FormatC("X %i", series));
  RemoveLinesStarting(FormatC("Y %i", series));
  FitX();
  FitY();
}

void CalFactorTabulator::AppendPoint(float x, float y, int32_t column, int32_t row, int32_t buffer)
{
  GridPoint point{static_cast<int32_t>(m_pointLines.size()) + 1, x, y, column, row, buffer};
  m_pointLines.push_back(FormatGridPointLine(point));
}

// After ApplyAxis at most one of the three evaluations does any work. The notification comes last,
// so that list views read finished lines.
void PlaceCalibrationGridPoint(float x, float y, int32_t column, int32_t row, int32_t buffer)
{
  CalFactorTabulator& t = g_calFactorTabulator;
  t.AppendPoint(x, y, column, row, buffer);
  t.DrawPoints();
  t.FitX();
  t.FitY();
  t.ComputeHysteresis();
  data().CalFactorListsChanged();
}

}  // namespace quorra
