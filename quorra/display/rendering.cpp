#include "display/rendering.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#include <QImage>
#include <QPainter>

#include "analysis/polynomial_fit.h"
#include "app/work_blocks.h"
#include "control/controller_state.h"
#include "data/buffer_banks.h"
#include "data/buffer_record.h"
#include "data/buffer_window_utils.h"
#include "data/color_table.h"
#include "display/line_fit_matrix.h"

namespace quorra {

uint32_t g_equalizeMap[256];
int32_t g_pictureChanged = 0;
uint8_t g_histogramCurrent[MaxBuffers];

namespace {

// Truncation toward zero of a rendered value; out-of-range values (a broken fit) saturate.
int32_t Trunc(double v)
{
  if (std::isnan(v)) return 0;
  return static_cast<int32_t>(std::clamp(v, -2147483648.0, 2147483647.0));
}

int64_t PictureSize(const BufferRecord& r)
{
  if (r.samples_x <= 0 || r.samples_y <= 0) return 0;
  return static_cast<int64_t>(r.samples_x) * r.samples_y;
}

// Where the band of lines first .. last - 1 begins, in samples and pixels from the picture's start:
// a downward scan fills the buffer from its end.
int64_t BandOffset(const BufferRecord& r, int first, int last)
{
  if (first == 0 && last == r.samples_y) return 0;
  if (r.scan_dir == 1) return static_cast<int64_t>(r.samples_y - last) * r.samples_x;
  return static_cast<int64_t>(first) * r.samples_x;
}

// Calls sink(sampleIndex, v) with the rendered value of every sample of `lines` rows starting at
// row `row0`, in sample order; sampleIndex -1 marks a value that is counted but gets no pixel.
// Returns the number of rows rendered (a line fit without a valid matrix stops there).
template <class Sink>
int ForEachRenderedValue(BufferRecord& r, int row0, int lines, Sink&& sink)
{
  const int columns = r.samples_x;
  const uint16_t* samples = r.samples;
  const int mode = r.drawmode;
  if (mode == kDrawLineFlatten && r.linefit_order != r.fit_line_cache) PrepareFitMatrix(&r, 0, columns);
  if (r.linefit_order == 0) {
    r.fit_coefficients[1] = -r.DisplayTiltY;
    r.fit_coefficients[2] = -r.DisplayTiltX;
  }
  std::vector<double> xPowers, fitRow;
  int tiltColumns = -1;
  for (int line = 0; line < lines; ++line) {
    const int row = row0 + line;
    const int64_t base = static_cast<int64_t>(row) * columns;
    const uint16_t* s = samples + base;
    switch (mode) {
      case kDrawDerivative:
        for (int x = 1; x < columns; ++x) sink(base + x - 1, static_cast<int32_t>(s[x - 1]) - s[x] + 32768);
        break;
      case kDrawLineFlatten: {
        if (r.linefit_order == 0) {
          const double d = r.fit_det;
          if (d == 0.0) return line;
          double sumS = 0.0, sumXS = 0.0;
          for (int x = 0; x < columns; ++x) {
            sumS += s[x];
            sumXS += static_cast<double>(x) * s[x];
          }
          const double slope = (columns * sumXS - sumS * r.fit_sum_x) / d;
          const double intercept = std::trunc((sumS * r.fit_sum_x2 - sumXS * r.fit_sum_x) / d);
          for (int x = 0; x < columns; ++x) sink(base + x, Trunc(32768.0 + s[x] - slope * x - intercept));
        } else {
          if (r.fit_line_cache != r.linefit_order) return line;  // no valid matrix for this order
          const int n = r.linefit_order + 1;
          double moments[5] = {};
          for (int x = 0; x < columns; ++x) {
            double xp = 1.0;
            for (int j = 0; j <= n; ++j) {
              moments[j] += xp * s[x];
              xp *= x;
            }
          }
          float c[5];
          for (int j = 0; j <= n; ++j) c[j] = static_cast<float>(moments[j]);
          SolveFitMatrix(r.buffer_index, n, c);
          for (int x = 0; x < columns; ++x) {
            double fit = 0.0, xp = 1.0;
            for (int j = 0; j <= n; ++j) {
              fit += c[j] * xp;
              xp *= x;
            }
            sink(base + x, Trunc(32768.0 - (fit - s[x])));
          }
        }
        break;
      }
      case kDrawLogarithmic: {
        const int32_t* logarithm = LogarithmicCodes();
        for (int x = 0; x < columns; ++x) sink(base + x, logarithm[s[x]]);
        break;
      }
      case kDrawTiltedSurface: {
        // The powers of x are the same on every row: taken once per call, the row's sums then
        // run term by term across the row. Each product is formed as before, so every sum is
        // the same to the last bit.
        const int terms = std::min(25, (r.linefit_order + 2) * (r.linefit_order + 2));
        if (tiltColumns != columns) {
          tiltColumns = columns;
          xPowers.assign(static_cast<size_t>(terms) * columns, 0.0);
          for (int k = 0; k < terms; ++k)
            for (int x = 0; x < columns; ++x)
              xPowers[static_cast<size_t>(k) * columns + x] = Power(x, r.fit_terms_a[k]);
          fitRow.assign(columns, 0.0);
        }
        const double y = row;
        std::fill(fitRow.begin(), fitRow.end(), 0.0);
        for (int k = 0; k < terms; ++k) {
          const double yPower = Power(y, r.fit_terms_b[k]);
          const double c = r.fit_coefficients[k];
          const double* px = &xPowers[static_cast<size_t>(k) * columns];
          double* fit = fitRow.data();
          for (int x = 0; x < columns; ++x) fit[x] += px[x] * yPower * c;
        }
        for (int x = 0; x < columns; ++x) sink(base + x, Trunc(32768.0 - (fitRow[x] - s[x])));
        break;
      }
      case kDrawEqualizedTilted:
        for (int x = 0; x < columns; ++x) sink(-1, s[x]);
        break;
      default:
        for (int x = 0; x < columns; ++x) sink(base + x, s[x]);
        break;
    }
  }
  return lines;
}

void MarkHistogramCurrent(int buffer)
{
  std::fill(std::begin(g_histogramCurrent), std::end(g_histogramCurrent), 0);
  if (buffer >= 0 && buffer < MaxBuffers) g_histogramCurrent[buffer] = 1;
}

void EqualizePicture(uint8_t* picture, int64_t size)
{
  std::fill(std::begin(g_equalizeMap), std::end(g_equalizeMap), 0u);
  for (int64_t k = 0; k < size; ++k) ++g_equalizeMap[picture[k]];
  uint64_t sum = 0;
  for (int i = 2; i <= 242; ++i) {
    sum += g_equalizeMap[i];
    g_equalizeMap[i] = static_cast<uint32_t>(std::clamp<int64_t>(static_cast<int64_t>(sum * 240 / size), 2, 242));
  }
  // Only rendered indexes are mapped: a pixel not yet rendered keeps its value instead of taking
  // the low byte of a histogram count.
  for (int64_t k = 0; k < size; ++k) {
    const uint8_t p = picture[k];
    if (p >= 2 && p <= 242) picture[k] = static_cast<uint8_t>(g_equalizeMap[p] & 0xFF);
  }
}

void PutLe16(uint8_t* p, uint16_t v)
{
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

void PutLe32(uint8_t* p, uint32_t v)
{
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

// The 40-byte bitmap header of an 8-bit picture of columns x lines, bottom-up.
void FillBitmapHeader(uint8_t* info, int columns, int lines)
{
  if (!info) return;
  std::memset(info, 0, 40);
  PutLe32(info, 40);
  PutLe32(info + 4, static_cast<uint32_t>(columns));
  PutLe32(info + 8, static_cast<uint32_t>(lines));
  PutLe16(info + 12, 1);
  PutLe16(info + 14, 8);
  PutLe32(info + 20, static_cast<uint32_t>(columns) * static_cast<uint32_t>(lines));
  PutLe32(info + 24, 100);
  PutLe32(info + 28, 100);
}

// Draws `lines` picture rows from `rows` (the band's first row is the lowest on screen, as in a
// bottom-up bitmap) stretched into the target rectangle, with the palette of the bitmap header
// (or the colour table when there is none), without smoothing.
void StretchPicture(QPainter& dc, const uint8_t* info, const uint8_t* rows, int columns, int lines, const QRect& target)
{
  if (columns <= 0 || lines <= 0 || target.width() <= 0 || target.height() <= 0) return;
  // The rows are looked up in the palette here, into the picture's own pixel format, so that
  // the painter only scales (an 8-bit source would first be converted as a whole by it).
  QRgb palette[256];
  for (int i = 0; i < 256; ++i) {
    if (info) {
      const uint8_t* q = info + 40 + 4 * i;
      palette[i] = qRgb(q[2], q[1], q[0]);
    } else {
      palette[i] = ColorTableRgb(i) | 0xFF000000u;
    }
  }
  QImage image(columns, lines, QImage::Format_RGB32);
  for (int line = 0; line < lines; ++line) {
    const uint8_t* from = rows + static_cast<int64_t>(line) * columns;
    auto* to = reinterpret_cast<QRgb*>(image.scanLine(lines - 1 - line));
    for (int x = 0; x < columns; ++x) to[x] = palette[from[x]];
  }
  dc.save();
  dc.setRenderHint(QPainter::SmoothPixmapTransform, false);
  dc.drawImage(target, image);
  dc.restore();
}

namespace {

BufferRecord* LiveRecord(int buffer)
{
  if (buffer < 0 || buffer >= MaxBuffers) return nullptr;
  return g_bufferTable[buffer];
}

}  // namespace

int32_t GetPictureOffset(const BufferRecord& r)
{
  const int64_t size = PictureSize(r);
  const int64_t plain = static_cast<int64_t>(r.buffer_index) * size;
  if (r.buffer_index >= 0 && plain + size <= static_cast<int64_t>(kDisplayPixelsSize))
    return static_cast<int32_t>(plain);
  int64_t packed = 0;
  for (int i = 0; i < r.buffer_index && i < MaxBuffers; ++i) {
    if (g_bufferTable[i]) packed += PictureSize(*g_bufferTable[i]);
  }
  if (packed + size <= static_cast<int64_t>(kDisplayPixelsSize)) return static_cast<int32_t>(packed);
  return 0;
}

int RenderBufferToDib(uint8_t* pixels, BufferRecord* record, int accumulate, int clear, int first, int last)
{
  if (!record || !pixels) return 0;
  BufferRecord& r = *record;
  const int rows = r.samples_y;
  const int columns = r.samples_x;
  const int32_t rawLow = DisplayLowRaw(r);
  const double scale = DisplayScale(r);
  if (clear) std::memset(g_lineAccumulator, 0, sizeof g_lineAccumulator);
  first = std::max(first, 0);
  last = std::min(last, rows);
  const int64_t size = PictureSize(r);
  if (last - first < 1 || !r.samples || size > static_cast<int64_t>(kDisplayPixelsSize)) return 0;

  const int64_t bandOffset = BandOffset(r, first, last);
  uint8_t* picture = pixels + GetPictureOffset(r);
  uint32_t* histogram = reinterpret_cast<uint32_t*>(g_lineAccumulator);
  std::unique_lock<std::mutex> gate(g_sampleMemoryGate);
  const int rendered =
      ForEachRenderedValue(r, static_cast<int>(bandOffset / columns), last - first, [&](int64_t index, int32_t v) {
        if (accumulate) ++histogram[v & 0xFFFF];
        if (index < 0) return;
        const double colour = std::clamp((static_cast<double>(v) - rawLow) * scale, 2.0, 242.0);
        picture[index] = static_cast<uint8_t>(colour);
      });
  gate.unlock();
  if (r.drawmode == kDrawDerivative && columns > 1) {
    // The last column has no right neighbour: it repeats the pixel before it.
    for (int line = 0; line < rendered; ++line) {
      uint8_t* row = picture + bandOffset + static_cast<int64_t>(line) * columns;
      row[columns - 1] = row[columns - 2];
    }
  }
  if (r.hist_equal) EqualizePicture(picture, size);
  g_pictureChanged = 1;
  if (accumulate) MarkHistogramCurrent(r.buffer_index);
  return 1;
}

int BlitBufferImage(QPainter& dc, uint8_t* bitmapInfo, int accumulate, int clear, int buffer, int first, int last,
                    int skip)
{
  BufferRecord* record = LiveRecord(buffer);
  if (!record) return 1;
  int left = 0, bottom = 0, right = 0, top = 0, width = 0, height = 0;
  GetBufferTileRect(buffer, left, bottom, right, top, width, height);
  // The picture sits inside the tile's one-pixel frame.
  const int x = left + 1;
  const int w = width - 1;
  if (bottom > 0) --bottom;
  if (height > 0) --height;
  if (!skip) RenderBufferToDib(g_displayPixels, record, accumulate, clear, first, last);

  const BufferRecord& r = *record;
  const int rows = r.samples_y;
  const int columns = r.samples_x;
  first = std::max(first, 0);
  last = std::min(last, rows);
  const int lines = last - first;
  if (lines < 1 || !g_displayPixels || PictureSize(r) > static_cast<int64_t>(kDisplayPixelsSize)) return 1;
  FillBitmapHeader(bitmapInfo, columns, lines);

  int y = 0;
  int h = 0;
  if (first == 0 && last == rows) {
    y = bottom - height + 1;
    h = height - 1;
  } else {
    const double s = static_cast<double>(height - 1) / rows;
    if (r.scan_dir == 1)
      y = static_cast<int>(std::trunc(first * s + bottom - height)) + 1;
    else
      y = static_cast<int>(std::trunc(bottom - 1 - last * s)) + 1;
    h = std::max(1, static_cast<int>(std::ceil(lines * s)));
  }
  const uint8_t* band = g_displayPixels + GetPictureOffset(r) + BandOffset(r, first, last);
  StretchPicture(dc, bitmapInfo, band, columns, lines, QRect(x, y, w, h));
  return 1;
}

int BlitBufferImageScaled(QPainter& dc, uint8_t* bitmapInfo, int buffer, int zoom)
{
  BufferRecord* record = LiveRecord(buffer);
  if (!record) return 1;
  const int rows = record->samples_y;
  const int columns = record->samples_x;
  if (!RenderBufferToDib(g_displayPixels, record, 0, 0, 0, rows)) return 1;
  FillBitmapHeader(bitmapInfo, columns, rows);
  StretchPicture(dc, bitmapInfo, g_displayPixels + GetPictureOffset(*record), columns, rows,
                 QRect(0, 0, columns * zoom, rows * zoom));
  return 1;
}

void BuildRenderedHistogram(const BufferRecord& record)
{
  // The line-fit preparation records its order in the record; the records themselves are
  // never constant objects.
  BufferRecord& r = const_cast<BufferRecord&>(record);
  std::memset(g_lineAccumulator, 0, sizeof g_lineAccumulator);
  uint32_t* histogram = reinterpret_cast<uint32_t*>(g_lineAccumulator);
  const int columns = r.samples_x;
  if (r.samples && columns > 0 && r.samples_y > 0) {
    const int lines = std::min(LoadValidCount(r) / columns, r.samples_y);
    if (lines > 0) {
      const int row0 = static_cast<int>(BandOffset(r, 0, lines) / columns);
      std::lock_guard<std::mutex> gate(g_sampleMemoryGate);
      ForEachRenderedValue(r, row0, lines, [&](int64_t, int32_t v) { ++histogram[v & 0xFFFF]; });
    }
  }
  MarkHistogramCurrent(r.buffer_index);
}

int AutoAdjustDisplayWindow(BufferRecord& r)
{
  if (r.buffer_index < 0 || r.buffer_index >= MaxBuffers || r.samples_x <= 0) return 0;
  if (LoadValidCount(r) / r.samples_x < 5) return 0;
  g_heightDivisor = r.low_Ve_range ? 0.0625f : 1.0f;
  BuildRenderedHistogram(r);
  const uint32_t* histogram = reinterpret_cast<const uint32_t*>(g_lineAccumulator);
  int peak = 0;
  for (int i = 1; i < 65536; ++i) {
    if (histogram[i] > histogram[peak]) peak = i;
  }
  // A sensitivity so high that no count reaches it stays so, not wrapped round to a small count.
  const double counts = std::min(r.histogr_thresh * static_cast<double>(histogram[peak]) * 0.01, 4294967295.0);
  const uint32_t threshold = std::max<uint32_t>(1, static_cast<uint32_t>(std::max(counts, 0.0)));
  int low = 0;
  while (low < 65535 && histogram[low] < threshold) ++low;
  int high = 65535;
  while (high > low && histogram[high] < threshold) --high;

  const float zs = IsHeightData(r) ? r.z_unit_factor : 1.0f;
  float value = 0.0f;
  RawToValue(r, r.source_mode, high, value, 1);
  r.co_window_hi = value / zs;
  RawToValue(r, r.source_mode, low, value, 1);
  r.co_window_lo = value / zs;
  if (r.co_window_lo > r.co_window_hi - 0.005f) {
    r.co_window_lo = r.co_window_hi - 0.005f;
    if (r.co_window_lo < r.z_full_min) {
      r.co_window_lo = r.z_full_min;
      r.co_window_hi = r.z_full_min + 0.005f;
    }
  }
  RawToValue(r, r.source_mode, peak, value, 1);
  r.display_offset = value / zs;
  r.display_span = r.co_window_hi - r.co_window_lo;
  return 1;
}

void MarkGroupRenderingChanged()
{
  if (g_currentBuffer < 0 || g_currentBuffer >= MaxBuffers) return;
  const int32_t group = CurrentRecord().Group_id;
  const int count = std::min(LoadBufferCount(), MaxBuffers);
  for (int i = 0; i < count; ++i) {
    if (BufferAt(i).Group_id == group) BufferAt(i).y_mod_ampl = 1.0f;
  }
}

}  // namespace quorra
