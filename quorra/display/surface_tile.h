#pragma once
// The 3-D view of a buffer in its tile of the Data Buffers window: the rendered frame copied into
// the window's picture, the light indicator's letters, the axes with tick labels, the legend and
// title, and the 2-D overview inset.
class QPainter;

namespace quorra {

struct BufferRecord;
struct Frame3DRect;

// The tile drawing's entry: refuses a non-square buffer with its message, fills the picture area
// with the dialog colour and renders (quality 1 full, anything else the preview).
void Render3DTile(QPainter& dc, int buffer, int quality, bool reuse);
// The 3-D pages' and the scripts' redraw on the window's picture; quality 1 the full picture, else
// the preview. A non-square buffer is refused as the tile refuses it.
void Redraw3DView(int buffer, int quality);
// The render and everything drawn over it, on the given frame rectangle.
void Render3DSurface(QPainter& dc, int buffer, const Frame3DRect& rect, int quality, bool reuse);
// Fills the 32-pixel strip below a window's frame with the dialog colour.
void ClearTileCaptionStrip(QPainter& dc, int window);
// The frame rectangle of a window of the current composition.
Frame3DRect CompositionFrameRect(int window);

}  // namespace quorra
