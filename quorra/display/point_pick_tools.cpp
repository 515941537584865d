#include "display/point_pick_tools.h"

#include <QPainter>

#include "analysis/cross_section_plots.h"
#include "control/scan_area.h"
#include "control/sps_grid_data.h"
#include "data/buffer_banks.h"
#include "data/cal_factor_tabulator.h"
#include "data/header_values.h"
#include "display/mouse_tool_state.h"
#include "display/tool_geometry.h"
#include "platform/message_boxes.h"
#include "platform/window_registry.h"
#include "spectroscopy/grid_maps.h"
#include "spectroscopy/services.h"
#include "spectroscopy/spectroscopy_page.h"

namespace quorra {

TilePoint g_markerPoint{-1, -1};

namespace {

// The buffer and the sample column and row under a press, as the tip tools map it.
MappedPoints SampleUnder(int x, int y)
{
  MappedPoints m;
  MapWindowPointsToBuffer(108, x, y, x, y, &m.a, &m.b, &m.c, &m.d, &m.buffer);
  return m;
}

void ScanLineCursor(int x, int y)
{
  const MappedPoints m = SampleUnder(x, y);
  if (m.buffer < 0) return;
  const int column = static_cast<int>(m.c), row = static_cast<int>(m.d);
  // 47 the electrochemistry recorder, 49 the point-spectroscopy recorder, 48 the electrochemistry
  // page's curve.
  if (g_mouseTool == 47)
    spectroscopy().MarkImageLineTime(1, m.buffer, row);
  else if (g_mouseTool == 49)
    spectroscopy().MarkImageLineTime(0, m.buffer, row);
  else
    spectroscopy().RedrawCurrentCurve(1, m.buffer, column, row);
}

// The first stored point within 6 samples across and from 25 below to 5 above the press becomes the
// live page's current point; false when none is there.
bool PickStoredPoint(int x, int y)
{
  const MappedPoints m = SampleUnder(x, y);
  if (m.buffer < 0) return false;
  const int px = static_cast<int>(m.c), py = static_cast<int>(m.d);
  for (int k = 0; k < 26; ++k) {
    const StoredPoint& p = g_storedPoints[k];
    if (p.x > 0 && px - 6 < p.x && p.x < px + 6 && py - 25 < p.y && p.y < py + 5) {
      spectroscopy().SetCurrentStoredPoint(0, k);
      return true;
    }
  }
  return false;
}

// Any release moves the page's current point, also after a press that picked none.
void MoveStoredPoint(int x, int y)
{
  const int current = spectroscopy().CurrentStoredPoint(0);
  if (current < 0 || current >= 26) return;
  const MappedPoints m = SampleUnder(x, y);
  StoredPoint& p = g_storedPoints[current];
  // Released off every image: the point is deleted.
  if (m.buffer < 0)
    p.x = -1;
  else
    p.x = static_cast<int32_t>(m.c), p.y = static_cast<int32_t>(m.d);
  RedrawBufferWindow(g_currentBuffer, 0, 0);
  DrawStoredPointsOnWindow(g_currentBuffer);
}

// Tool 53: the curve of the grid cell under the press shown on the live point-spectroscopy page.
void ExtractGridCurve(int x, int y)
{
  const MappedPoints m = SampleUnder(x, y);
  if (m.buffer < 0) return;
  // An image that brought fewer than two spectra has no grid to show.
  if (g_gridSpectroscopy.count < 2) {
    ShowWarning(nullptr, " Unable to proceed: The associated SPS [.ivs] file was not found.");
    return;
  }
  if (spectroscopy().TakeGridSweep(0, kGridCurveProfile, g_gridSpectroscopy) < 0) {
    ShowWarning(nullptr, " Unable to proceed. Profile 'Generic SPS View' is missing.");
    return;
  }
  spectroscopy().ShowViewer(0, false);
  int b = m.buffer;
  const int32_t type = BufferAt(b).source_mode;
  if (type != 9 && type != 10) b = FindSpectroscopyGridBuffer();
  const int s = g_spsDataArray.gridSize;
  if (b < 0 || !g_spsDataArray.points || s <= 0) {
    ShowWarning(nullptr, "Unable to find topo&SPS buffer");
    return;
  }
  const int column = static_cast<int>(m.c), row = static_cast<int>(m.d);
  const int64_t n = g_gridSpectroscopy.points;
  const int64_t k = static_cast<int64_t>(BufferAt(b).samples_x / s) * (row / s) + column / s;
  if (n < 1 || n + k * n > g_spsDataArray.recordCount) return;
  const int current = spectroscopy().CurrentStoredPoint(0);
  if (current >= 0 && current < 26) g_storedPoints[current] = StoredPoint{column / s * s + s / 2, row / s * s + s / 2};
  spectroscopy().ShowGridCurve(0, g_spsDataArray.points + k * n, static_cast<int>(n));
  RedrawBufferTile(b, 0);
}

// Tool 1018: the point's place in the scan area and its sample. The scan start (Angstrom) is
// brought to the scan unit and the point's offset (nm) added; times 10 gives the tabulator's
// Angstrom.
void PlaceGridPoint(int x, int y)
{
  MappedPoints m;
  MapWindowPointsToBuffer(1018, x, y, x, y, &m.a, &m.b, &m.c, &m.d, &m.buffer);
  if (m.buffer < 0 || !RegisteredWindow(WindowId::CalFactor)) return;
  const BufferRecord& r = BufferAt(g_currentBuffer);
  const double px = 10.0 * (ScanXToUnit(r.start_x, g_currentBuffer) + m.a);
  const double py = 10.0 * (ScanYToUnit(r.start_y, g_currentBuffer) + m.b);
  PlaceCalibrationGridPoint(static_cast<float>(px), static_cast<float>(py), static_cast<int32_t>(m.c),
                            static_cast<int32_t>(m.d), m.buffer);
}

}  // namespace

bool PointPickMouseDown(int x, int y)
{
  switch (g_mouseTool) {
    case 47:
    case 48:
    case 49:
      ScanLineCursor(x, y);
      break;
    case 80:
      g_markerPoint = TilePoint{x, y};
      RedrawBufferWindow(g_currentBuffer, 0, 0);
      break;
    case 53:
      ExtractGridCurve(x, y);
      break;
    case 115:
      if (SampleUnder(x, y).buffer < 0) return false;
      if (PickStoredPoint(x, y)) {
        g_mouseToolStep = 1;
        return true;
      }
      break;
    case 1018:
      PlaceGridPoint(x, y);
      break;
    default:
      return false;
  }
  g_mouseToolStep = 0;
  return true;
}

bool PointPickMouseUp(int x, int y)
{
  if (g_mouseTool != 115)
    return g_mouseTool == 47 || g_mouseTool == 53 || g_mouseTool == 48 || g_mouseTool == 49 || g_mouseTool == 80 ||
           g_mouseTool == 1018;
  MoveStoredPoint(x, y);
  g_mouseToolStep = 0;
  return true;
}

void DrawMarkerPointOverlay(QPainter& dc)
{
  if (g_mouseTool != 80 || g_markerPoint.x < 0) return;
  DrawTipMarkerBlank(dc, g_markerPoint.x, g_markerPoint.y);
}

}  // namespace quorra
