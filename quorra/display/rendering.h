#pragma once
// Buffer samples turned into pictures: the 8-bit colour-index picture of each live buffer (indexes
// 2 to 242 of the colour table) by its rendering mode, display window and optional equalisation,
// the stretch of a band of lines into the buffer's tile, and the histogram of rendered values
// behind the automatic contrast. Runs on the UI thread only; it reads only the lines the caller
// names, with the sample-memory gate held, since the acquisition worker may be writing the lines
// beyond the valid count meanwhile (the pump then skips its turn).
#include <cstdint>

#include "display/sample_values.h"

class QPainter;
class QRect;

namespace quorra {

struct BufferRecord;

// Rendering modes (drawmode).
inline constexpr int32_t kDrawRaw = 0;
inline constexpr int32_t kDrawDerivative = 3;
inline constexpr int32_t kDrawLineFlatten = 4;
inline constexpr int32_t kDrawLogarithmic = 5;
inline constexpr int32_t kDrawEqualizedTilted = 6;  // reaches a buffer only from files or scripts
inline constexpr int32_t kDrawTiltedSurface = 7;

// The equalisation histogram, then for indexes 2 to 242 the index map (low byte used).
extern uint32_t g_equalizeMap[256];
// Set to 1 after every rendering call; the scripting interface's image-data getter clears it.
extern int32_t g_pictureChanged;
// Per live buffer: 1 when g_lineAccumulator holds the histogram of that buffer's rendered values.
extern uint8_t g_histogramCurrent[30];

// Offset of the buffer's picture in g_displayPixels: buffer index x rows x columns. With live
// buffers of different sizes, a picture that would reach past the 2 MB block is placed after the
// pictures of the lower buffers instead (which the sample-memory limit keeps inside the block).
int32_t GetPictureOffset(const BufferRecord& record);

// Renders lines first .. last - 1 of the record into its picture in `pixels` (a block of the size
// of g_displayPixels). With `accumulate` each rendered value is counted into g_lineAccumulator,
// with `clear` the histogram is emptied first. 1, or 0 for a missing record or an empty band.
int RenderBufferToDib(uint8_t* pixels, BufferRecord* record, int accumulate, int clear, int first, int last);

// The 40-byte header of an 8-bit bottom-up picture of columns x lines at the start of a
// bitmap-info block (100 pixels per metre both ways, no compression).
void FillBitmapHeader(uint8_t* info, int columns, int lines);
// Draws `lines` picture rows (the first row lowest on screen) stretched into `target` with the
// palette of the bitmap-info block (the colour table when it is null), without smoothing.
void StretchPicture(QPainter& dc, const uint8_t* info, const uint8_t* rows, int columns, int lines,
                    const QRect& target);

// Renders the band (unless `skip`) and stretches it into the buffer's tile of the Data Buffers
// window. `bitmapInfo` is the 40-byte header and 256-entry palette block (g_displayBitmapInfo);
// its header is filled for the band. Returns 1.
int BlitBufferImage(QPainter& dc, uint8_t* bitmapInfo, int accumulate, int clear, int buffer, int first, int last,
                    int skip);

// Renders the whole buffer and stretches it to columns x zoom by rows x zoom pixels at the
// painter's origin (copies and exports of a picture). Returns 1.
int BlitBufferImageScaled(QPainter& dc, uint8_t* bitmapInfo, int buffer, int zoom);

// Clears g_lineAccumulator and counts the rendered value of every valid sample of the lines
// acquired so far (no display window); marks this buffer's histogram as the current one.
void BuildRenderedHistogram(const BufferRecord& record);

// Automatic contrast: sets the display window from the histogram of the rendered values, at least
// 0.005 wide and not below the display-range low limit. 1 on success, 0 (nothing changed) for a
// buffer index outside 0 .. 29 or fewer than 5 valid lines.
int AutoAdjustDisplayWindow(BufferRecord& record);

// Marks every live buffer of the current buffer's group for re-rendering (its y_mod_ampl back to
// 1.0), after a change of how the group is rendered.
void MarkGroupRenderingChanged();

}  // namespace quorra
