#include "display/coverage_tools.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include <QPainter>

#include "analysis/services.h"
#include "app/gdi_primitives.h"
#include "data/buffer_banks.h"
#include "display/coverage_fill.h"
#include "display/mouse_tool_state.h"
#include "display/sample_values.h"
#include "display/tile_drawing.h"
#include "display/tool_geometry.h"
#include "platform/message_boxes.h"

namespace quorra {

namespace {

constexpr QRgb kMarkYellow = 0xFFFFFF00u;

// The edge height of the page as a difference of codes: bipolar codes carry their offset in both
// ends, so the window stays symmetric about the seed. A difference of 65535 codes already takes
// every code: a larger one is held there, so that the window's ends cannot overflow.
int32_t ToleranceCode(const BufferRecord& r)
{
  const float value = analysis().CoverageTolerance();
  const int64_t codes = int64_t(ValueToRaw(r, value)) - ValueToRaw(r, 0.0f);
  return static_cast<int32_t>(std::clamp<int64_t>(codes, -65535, 65535));
}

// Tool 303: the outlined area around the press filled yellow up to the black outlines.
void FillOutlinedArea(int x, int y)
{
  const int buffer = BufferAtPoint(x, y);
  if (buffer < 0) {
    g_promptText = "Please Click Inside Image!";
    if (g_mouseToolStep > 0) --g_mouseToolStep;
    return;
  }
  const TileRect t = GetPictureArea(buffer);
  PaintScreenBitmap([&](QPainter& dc) {
    // The tile's own outline bounds a fill that starts outside every drawn shape.
    dc.setPen(QPen(QColor(0, 0, 0), 1));
    dc.setBrush(Qt::NoBrush);
    dc.drawRect(QRect(t.x - 1, t.top - 1, t.width + 1, t.height + 1));
  });
  analysis().SetCoverageBuffer(buffer);
  DrawOnPicture([&](QImage& image) { FloodFillImage(image, x, y, 251); });
  analysis().ComputeCoverage(buffer, 1);
  g_mouseToolStep = 0;
}

}  // namespace

void MeasureGrownArea(int buffer, int column, int row)
{
  BufferRecord& r = BufferAt(buffer);
  const int columns = r.samples_x, rows = r.samples_y;
  if (!r.samples || columns <= 0 || rows <= 0) return;
  RedrawBufferWindow(buffer, 0, 0);
  std::vector<uint16_t> codes(r.samples, r.samples + static_cast<size_t>(columns) * rows);
  const CoverageFill fill = GrowCoverageArea(codes, columns, rows, column, row, ToleranceCode(r));
  if (fill.overflow) {
    ShowWarning(nullptr,
                "The area you want to measure is too large.\nPlease adjust Edge Height or reduce buffer resolution.");
    analysis().ShowCoverageArea(true, 0, 0.0, 0.0);
    return;
  }
  const TileRect t = GetPictureArea(buffer);
  const bool wideX = t.width > columns, wideY = t.height > rows;
  DrawOnPicture([&](QImage& image) {
    auto mark = [&](int px, int py) {
      if (image.rect().contains(px, py)) image.setPixel(px, py, kMarkYellow);
    };
    for (int y = 0; y < rows; ++y)
      for (int x = 0; x < columns; ++x) {
        const size_t at = static_cast<size_t>(y) * columns + x;
        if (codes[at] != 65535 || r.samples[at] == 65535) continue;
        const TilePoint p = SampleToTilePoint(buffer, x, y);
        mark(p.x, p.y);
        if (wideX) mark(p.x + 1, p.y), mark(p.x + 1, p.y - 1);
        if (wideY) mark(p.x, p.y - 1);
      }
  });
  analysis().ComputeCoverage(buffer, 0);
  const double percent = static_cast<double>(fill.count) * 100.0 / (static_cast<double>(rows) * columns);
  analysis().ShowCoverageArea(false, fill.count, percent,
                              static_cast<double>(r.length_x) * r.length_y * percent * 0.01);
}

bool CoverageToolMouseDown(int x, int y)
{
  switch (g_mouseTool) {
    case 303:
      ++g_mouseToolStep;
      FillOutlinedArea(x, y);
      return true;
    case 306:
    case 317:
      if (analysis().HasCoveragePage()) analysis().CoveragePickColor(g_mouseTool, y * 65536 + x);
      g_mouseToolStep = 0;
      return true;
    case 1546: {
      g_mouseToolStep = 0;
      g_toolPoints[0] = g_toolPoints[1] = TilePoint{x, y};
      MappedPoints m;
      MapWindowPointsToBuffer(201, x, y, x, y, &m.a, &m.b, &m.c, &m.d, &m.buffer);
      if (m.buffer < 0) {
        g_promptText = "Please Click Inside Image!";
        return true;
      }
      if (analysis().HasCoveragePage()) MeasureGrownArea(m.buffer, static_cast<int>(m.a), static_cast<int>(m.b));
      return true;
    }
    default:
      return false;
  }
}

}  // namespace quorra
