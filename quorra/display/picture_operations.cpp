#include "display/picture_operations.h"

#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <array>
#include <cstdint>

namespace quorra {

namespace {

int Clamp8(int v) { return std::clamp(v, 0, 255); }

QImage Rgb32(const QImage& picture) { return picture.convertToFormat(QImage::Format_RGB32); }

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

int Channel(QRgb p, int c) { return c == 0 ? qRed(p) : (c == 1 ? qGreen(p) : qBlue(p)); }

QImage Transformed(const QImage& picture, const QTransform& transform)
{
  const QImage source = Rgb32(picture);
  const QRect bounds = transform.mapRect(source.rect());
  QImage out(bounds.size(), QImage::Format_RGB32);
  out.fill(Qt::white);
  QPainter dc(&out);
  dc.setRenderHint(QPainter::SmoothPixmapTransform);
  dc.translate(-bounds.topLeft());
  dc.setTransform(transform, true);
  dc.drawImage(0, 0, source);
  return out;
}

}  // namespace

QImage AdjustContrast(const QImage& picture, int percent)
{
  const int p = std::clamp(percent, -100, 100);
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
        c[k] = Clamp8(centre + (8 * centre - around) * a / 100);
      }
      out.setPixel(x, y, qRgb(c[0], c[1], c[2]));
    }
  }
  return out;
}

QImage MedianPicture(const QImage& picture)
{
  const QImage in = Rgb32(picture);
  QImage out = in;
  for (int y = 0; y < in.height(); ++y) {
    for (int x = 0; x < in.width(); ++x) {
      int c[3];
      for (int k = 0; k < 3; ++k) {
        std::array<int, 9> values{};
        int n = 0;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx)
            if (in.valid(x + dx, y + dy)) values[n++] = Channel(in.pixel(x + dx, y + dy), k);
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
      if (!lowest) lowest = cumulative[k][v];
      sum += cumulative[k][v];
      // The darkest level present stays black; the rest spread by their share of the pixels.
      table[k][v] = total == lowest ? v : static_cast<int>((sum - lowest) * 255 / (total - lowest));
    }
  }
  return MapChannels(in, [&table](int k, int v) { return table[k][v]; });
}

QImage EmbossPicture(const QImage& picture)
{
  const QImage in = Rgb32(picture);
  QImage out(in.size(), QImage::Format_RGB32);
  for (int y = 0; y < in.height(); ++y) {
    for (int x = 0; x < in.width(); ++x) {
      const QRgb before = in.pixel(std::max(x - 1, 0), std::max(y - 1, 0));
      const QRgb after = in.pixel(std::min(x + 1, in.width() - 1), std::min(y + 1, in.height() - 1));
      const int v = Clamp8(128 + qGray(after) - qGray(before));
      out.setPixel(x, y, qRgb(v, v, v));
    }
  }
  return out;
}

QImage RotatePicture(const QImage& picture, double degrees) { return Transformed(picture, QTransform().rotate(degrees)); }

QImage ShearPicture(const QImage& picture, double factor) { return Transformed(picture, QTransform().shear(factor, 0.0)); }

}  // namespace quorra
