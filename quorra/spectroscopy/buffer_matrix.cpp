/*
 * Lays out a grid of small plots, one per buffer, and turns a click on it into a change of the
 * page. A click is first tested by screen colour for a patch, then by geometry for the buffer it
 * belongs to. The two answers together decide between selecting that buffer and editing its
 * overlay. Both ways end by recomputing the current buffer's derived curve and then the scale
 * factors.
 */
#include "spectroscopy/buffer_matrix.h"

#include <algorithm>

#include "spectroscopy/derived_curves.h"
#include "spectroscopy/page_buffers.h"
#include "spectroscopy/page_setup.h"

namespace quorra {
namespace {

// The selected channel's derived curve of the current buffer, and the scale factors after it.
void RecomputeCurrentCurve(SpectroscopyPage& page)
{
  const int channel = std::clamp(page.selectedPlot, 0, 2);
  // Curves are numbered by letter within each channel: buffer 2 of channel 1 is 2 + 26 * 1 = 28.
  // The clamps keep the index in range.
  ComputeDerivedCurve(
      page, std::clamp(page.currentBuffer, 0, kSpectroscopyLetters - 1) + kSpectroscopyLetters * channel, channel);
  UpdateScaleFactors(page);
}

}  // namespace

void MatrixScale(bool viewOnly, float& horizontal, float& vertical)
{
  horizontal = viewOnly ? 0.233f : 0.35f;
  vertical = viewOnly ? 0.248f : 0.265f;
}

void ComputeBufferMatrix(int plotWidth, int plotHeight, bool viewOnly, BufferMatrix& matrix)
{
  float fx = 0, fy = 0;
  MatrixScale(viewOnly, fx, fy);
  const int w = static_cast<int>(static_cast<float>(plotWidth) * fx);
  const int h = static_cast<int>(static_cast<float>(plotHeight) * fy);
  for (int i = 0; i < kSpectroscopyLetters; ++i) {
    MatrixRect& r = matrix[i];
    // In a 690 x 386 area of the full layout w is 241 and h 102, so buffer 7 (column 2, row 1)
    // starts at (496, 117).
    r.left = (i % 5) * (w + 7);
    r.top = (i / 5) * (h + 15);
    r.right = r.left + w;
    r.bottom = r.top + h;
  }
}

MatrixRect PatchRect(const MatrixRect& plot)
{
  return {plot.left, plot.bottom + 2, plot.left + 13, plot.bottom + 14};
}

MatrixRect ColorStripCell(int buffer)
{
  return {4, 6 + 13 * buffer, 15, 18 + 13 * buffer};
}

bool OnMatrixPatch(const SpectroscopyPage& page, const MatrixPixel& pixel, int x, int y)
{
  static constexpr int kSamples[12][2] = {{0, 0}, {-1, 0}, {-2, 0}, {-3, 0}, {1, 0}, {2, 0},
                                          {3, 0}, {0, -1}, {0, -2}, {0, 1},  {0, 2}, {0, 3}};
  if (!pixel) return false;
  int64_t seen[12];
  for (int k = 0; k < 12; ++k) seen[k] = pixel(x + kSamples[k][0], y + kSamples[k][1]);
  for (int b = 0; b < kSpectroscopyLetters - 1; ++b)
    for (int64_t colour : seen)
      if (colour >= 0 && colour == (page.patchColors[b] & 0xFFFFFF)) return true;
  return false;
}

int HitTestBufferMatrix(const BufferMatrix& matrix, int x, int y, bool samplesOnPatch, bool* onPatch)
{
  int hit = -1;
  bool hitOnPatch = false;
  for (int b = 0; b < kSpectroscopyLetters; ++b) {
    const MatrixRect& r = matrix[b];
    // The 30-pixel band reaches past the 15-pixel gap into the next row: 20 pixels below plot 0 is
    // also inside plot 5. The loop runs on after a hit, so the later plot 5 wins and clears the
    // patch flag.
    if (r.left < x && x < r.right && r.bottom < y && y < r.bottom + 30) {
      hit = b;
      hitOnPatch = samplesOnPatch;
    }
    if (r.left < x && x < r.right && r.top < y && y < r.bottom) {
      hit = b;
      hitOnPatch = false;
    }
  }
  if (onPatch) *onPatch = hit >= 0 && hitOnPatch;
  return hit;
}

int OnBufferMatrixClick(SpectroscopyPage& page, const BufferMatrix& matrix, int x, int y, int setColour,
                        uint32_t colour, const MatrixPixel& pixel)
{
  bool onPatch = false;
  const int b = HitTestBufferMatrix(matrix, x, y, OnMatrixPatch(page, pixel, x, y), &onPatch);
  if (b < 0) return -1;
  if (!onPatch) {
    SelectBuffer(page, b);
    return b;
  }
  if (setColour)
    page.overlayColors[b] = static_cast<int32_t>(colour);
  else
    page.overlayFlags[b] = page.overlayFlags[b] ? 0 : 1;
  RecomputeCurrentCurve(page);
  return b;
}

bool SelectBuffer(SpectroscopyPage& page, int buffer)
{
  if (buffer < 0 || buffer >= kSpectroscopyLetters) return false;
  // Set before the recompute, which reads the buffer from the page.
  page.currentBuffer = buffer;
  MarkOverlayBuffers(page);
  RecomputeCurrentCurve(page);
  return true;
}

}  // namespace quorra
