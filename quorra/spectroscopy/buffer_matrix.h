#pragma once
// The multi-buffer page's matrix: where the small plots of buffers A to Z lie, where their
// overlay patches are, what a click there hits, and what it does to the page (the current
// buffer, an overlay switched, an overlay colour chosen).
#include <cstdint>
#include <functional>

#include "spectroscopy/spectroscopy_page.h"

namespace quorra {

struct MatrixRect {
  int left = 0, top = 0, right = 0, bottom = 0;
};
using BufferMatrix = MatrixRect[kSpectroscopyLetters];

// The small plots are cut from the "X vs. Y" page's plot frame; this is its size in the full
// layout, used while that page has no frame laid out.
inline constexpr int kMatrixPlotAreaWidth = 690;
inline constexpr int kMatrixPlotAreaHeight = 386;

// The plot scale factors (horizontal, vertical) of a page and view-only layout.
void MatrixScale(bool viewOnly, float& horizontal, float& vertical);
// Five small plots per row, each w x h of the plot area times the factors, 7 pixels apart across
// and 15 down; buffer Z starts the sixth row.
void ComputeBufferMatrix(int plotWidth, int plotHeight, bool viewOnly, BufferMatrix& matrix);

// The overlay patch under a small plot: 13 x 12 pixels from (left, bottom + 2). Z has none.
MatrixRect PatchRect(const MatrixRect& plot);

// The legend cell of buffer 0..25 in the colour strip beside the "X vs. Y" plot: 11 x 12 pixels,
// one under the other 13 pixels apart.
MatrixRect ColorStripCell(int buffer);

// The colour (0x00BBGGRR) that the matrix shows at a pixel, -1 outside the window.
using MatrixPixel = std::function<int64_t(int x, int y)>;

// Whether the point is on a patch: the point, the three pixels to its left and to its right, the
// two above and the three below are read from the screen, and one of them shows the patch colour
// of one of the buffers A to Y (`patchColors`). Colours, not places, decide, so a patch stays
// where it was painted whatever the layout does.
bool OnMatrixPatch(const SpectroscopyPage& page, const MatrixPixel& pixel, int x, int y);

// The buffer whose small plot or patch band (30 pixels under the plot) holds the point, -1 for
// none; the last in order wins. `onPatch` is `samplesOnPatch` for a band hit and false for a plot hit.
int HitTestBufferMatrix(const BufferMatrix& matrix, int x, int y, bool samplesOnPatch = false, bool* onPatch = nullptr);

// A click (setColour 0) or a chosen colour (setColour 1, 0x00BBGGRR) at a point of the matrix as
// `pixel` shows it: on a plot or a patch band the buffer becomes current; on a patch its overlay
// is switched or its colour set. Returns the buffer hit, -1 when nothing changed.
int OnBufferMatrixClick(SpectroscopyPage& page, const BufferMatrix& matrix, int x, int y, int setColour,
                        uint32_t colour, const MatrixPixel& pixel);

// Makes buffer 0..25 current with the overlay buffers of the previous-buffers option and its
// derived curve for the selected channel, and the scale factors after it; other values change
// nothing. False then.
bool SelectBuffer(SpectroscopyPage& page, int buffer);

}  // namespace quorra
