/*
 * Makes a new picture from a given one by way of 32-bit RGB. Contrast, brightness and equalizing
 * send each channel value through one shared mapper. Sharpening, median and emboss read neighbours
 * from an untouched source and write to a second image, so finished pixels never feed later ones.
 * Rotation and shear share one painter routine.
 */
#include "display/picture_operations.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include <QPainter>
#include <QTransform>

namespace quorra {

namespace {

int Clamp8(int v)
{
  return std::clamp(v, 0, 255);
}

// A picture already in this format may come back sharing its pixels; the first write to the result
// then detaches it, so the caller's picture stays as it was.
QImage Rgb32(const QImage& picture)
{
  return picture.convertToFormat(QImage::Format_RGB32);
}

// Maps every channel of every pixel through `map`.
template <typename Map>
QImage MapChannels(const QImage& picture, Map map)
{
  QImage out = Rgb32(picture);
  for (int y = 0; y < out.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x)
      line[x] = qRgb(map(0, qRed(line[x])), map(1, qGreen(line[x])), map(2, qBlue(line[x])));
  }
  return out;
}

int Channel(QRgb p, int c)
{
  return c == 0 ? qRed(p) : (c == 1 ? qGreen(p) : qBlue(p));
}

// The picture drawn through `transform` into the bounds of its transformed corners, or with
// `keepSize` into its own size with the centres matched.
QImage Transformed(const QImage& picture, const QTransform& transform, QRgb fill, bool keepSize = false)
{
  const QImage source = Rgb32(picture);
  // The mapped bounds can start below zero: 100 x 50 turned by 90 degrees spans x from -50 to 0,
  // so the drawing is shifted by 50 to land inside the output.
  const QRect bounds = transform.mapRect(source.rect());
  QImage out(keepSize ? source.size() : bounds.size(), QImage::Format_RGB32);
  out.fill(fill);
  QPainter dc(&out);
  dc.setRenderHint(QPainter::SmoothPixmapTransform);
  if (keepSize)
    dc.translate(QPointF(source.width(), source.height()) / 2.0 - QRectF(bounds).center());
  else
    dc.translate(-bounds.topLeft());
  // Combining keeps the translation set above; replacing it would lose the shift.
  dc.setTransform(transform, true);
  dc.drawImage(0, 0, source);
  return out;
}

}  // namespace

QImage AdjustContrast(const QImage& picture, int percent)
{
  const int p = std::clamp(percent, -100, 100);
  // At percent 50 a value of 100 becomes 128 + (-28 * 150) / 100 = 86; at -100 every value becomes
  // 128.
  return MapChannels(picture, [p](int, int v) { return Clamp8(128 + (v - 128) * (100 + p) / 100); });
}

QImage AdjustBrightness(const QImage& picture, int delta)
{
  const int d = std::clamp(delta, -255, 255);
  return MapChannels(picture, [d](int, int v) { return Clamp8(v + d); });
}

QImage SharpenPicture(const QImage& picture, int percent)
{
  const QImage in = Rgb32(picture);
  QImage out = in;
  const int a = std::max(percent, 0);
  for (int y = 1; y + 1 < in.height(); ++y) {
    for (int x = 1; x + 1 < in.width(); ++x) {
      int c[3];
      for (int k = 0; k < 3; ++k) {
        int around = 0;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx)
            if (dx || dy) around += Channel(in.pixel(x + dx, y + dy), k);
        const int centre = Channel(in.pixel(x, y), k);
        // Where all nine pixels are equal the bracket is 0 and the value stays. With centre 100,
        // neighbours of 90 and percent 50 it is 80, which gives 140.
        c[k] = Clamp8(centre + (8 * centre - around) * a / 100);
      }
      out.setPixel(x, y, qRgb(c[0], c[1], c[2]));
    }
  }
  return out;
}

QImage MedianPicture(const QImage& picture, int size)
{
  const QImage in = Rgb32(picture);
  QImage out = in;
  // An even size acts as the next odd one: 4 gives a reach of 2, so a 5 x 5 window.
  const int reach = std::clamp(size, 3, 15) / 2;
  std::vector<int> values(static_cast<size_t>((2 * reach + 1) * (2 * reach + 1)));
  for (int y = 0; y < in.height(); ++y) {
    for (int x = 0; x < in.width(); ++x) {
      int c[3];
      for (int k = 0; k < 3; ++k) {
        int n = 0;
        for (int dy = -reach; dy <= reach; ++dy)
          for (int dx = -reach; dx <= reach; ++dx)
            if (in.valid(x + dx, y + dy)) values[n++] = Channel(in.pixel(x + dx, y + dy), k);
        // Only the first n entries belong to this pixel and channel. A corner at reach 1 has 4
        // values, and index 2 takes the upper of the middle two.
        std::nth_element(values.begin(), values.begin() + n / 2, values.begin() + n);
        c[k] = values[n / 2];
      }
      out.setPixel(x, y, qRgb(c[0], c[1], c[2]));
    }
  }
  return out;
}

QImage EqualizePicture(const QImage& picture)
{
  const QImage in = Rgb32(picture);
  const int64_t total = static_cast<int64_t>(in.width()) * in.height();
  if (total == 0) return in;
  std::array<std::array<int64_t, 256>, 3> cumulative{};
  for (int y = 0; y < in.height(); ++y)
    for (int x = 0; x < in.width(); ++x)
      for (int k = 0; k < 3; ++k) ++cumulative[k][Channel(in.pixel(x, y), k)];
  std::array<std::array<int, 256>, 3> table{};
  for (int k = 0; k < 3; ++k) {
    int64_t sum = 0, lowest = 0;
    for (int v = 0; v < 256; ++v) {
      // Stays at the count of the first level present. With 20 pixels at 50 and 80 at 60, level 50
      // maps to 0 and level 60 to 80 * 255 / 80 = 255.
      if (!lowest) lowest = cumulative[k][v];
      sum += cumulative[k][v];
      // The darkest level present stays black; the rest spread by their share of the pixels.
      table[k][v] = total == lowest ? v : static_cast<int>((sum - lowest) * 255 / (total - lowest));
    }
  }
  return MapChannels(in, [&table](int k, int v) { return table[k][v]; });
}

QImage EmbossPicture(const QImage& picture, int direction, int depth)
{
  static constexpr int kSteps[kEmbossDirections][2] = {{0, -1}, {1, -1}, {1, 0},  {1, 1},
                                                       {0, 1},  {-1, 1}, {-1, 0}, {-1, -1}};
  const int* step = kSteps[std::clamp(direction, 0, kEmbossDirections - 1)];
  const QImage in = Rgb32(picture);
  QImage out(in.size(), QImage::Format_RGB32);
  const int right = in.width() - 1, bottom = in.height() - 1;
  for (int y = 0; y < in.height(); ++y) {
    for (int x = 0; x < in.width(); ++x) {
      const QRgb before = in.pixel(std::clamp(x - step[0], 0, right), std::clamp(y - step[1], 0, bottom));
      const QRgb after = in.pixel(std::clamp(x + step[0], 0, right), std::clamp(y + step[1], 0, bottom));
      // Grey 100 before and 140 after give 168 at depth 100 and 148 at depth 50; equal greys give
      // 128.
      const int v = Clamp8(128 + (qGray(after) - qGray(before)) * depth / 100);
      out.setPixel(x, y, qRgb(v, v, v));
    }
  }
  return out;
}

QImage RotatePicture(const QImage& picture, double degrees, bool resize, QRgb fill)
{
  return Transformed(picture, QTransform().rotate(degrees), fill, !resize);
}

QImage ShearPicture(const QImage& picture, double factor, bool horizontal, QRgb fill)
{
  return Transformed(picture, horizontal ? QTransform().shear(factor, 0.0) : QTransform().shear(0.0, factor), fill);
}

}  // namespace quorra
