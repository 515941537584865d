#pragma once
// Area coverage over the yellow marks of the image window's picture: the share of a buffer's tile
// that is marked, the marked data points and area, the outline of the marks, and the changes of
// the samples under the marks.
#include <cstdint>

#include <QImage>

#include "display/tile_drawing.h"

namespace quorra {

struct BufferRecord;

struct CoverageResult {
  double marked = 0, unmarked = 0;  // data points
  double outline = 0;               // data points on the outline (with the outline scan)
  bool measured = false;            // false: nothing to measure, the read-outs show "-"
  double percent = 0;               // marked share of the tile
  double areaNm2 = 0;               // percent of the buffer's area
};

// Tiles are the display's picture areas in window pixels (x the left edge, top < bottom); the
// image lies strictly inside. Scans the pixels strictly inside the tile; with `outlineScan` every pixel whose marked
// state differs from its right or lower neighbour is painted red and counts one sample width. Tiles one or two pixels
// wide or high hold no pixel inside and measure nothing.
CoverageResult ComputeCoverage(QImage& picture, const TileRect& tile, QRgb marker, int32_t columns, int32_t rows,
                               float lengthX, float lengthY, bool outlineScan);

enum class MarkedOperation { Shift, Remove, Equalize, FillInData, FillInColor };

// Changes the marked samples of one buffer: a sample is marked when the picture's pixel at its
// place in the tile has the marker colour. `shift` and `picked` are values (code - 32768 for
// bipolar data). Equalize and Fill in data need both marked and unmarked samples; without either
// they change nothing. Returns the number of samples changed.
int64_t ProcessMarkedSamples(BufferRecord& record, const QImage& picture, const TileRect& tile, QRgb marker,
                             MarkedOperation operation, bool bipolar, int32_t shift, int32_t picked);

}  // namespace quorra
