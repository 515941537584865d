#pragma once
// The Bitmap View's image operations over a picture: each returns a new picture and leaves the
// given one alone, so that a cancelled dialog keeps what was shown.
#include <QImage>

namespace quorra {

// Each colour channel spread about mid-grey 128 by (100 + percent) / 100, percent -100 .. 100.
QImage AdjustContrast(const QImage& picture, int percent);
// Each colour channel moved by `delta`, -255 .. 255.
QImage AdjustBrightness(const QImage& picture, int delta);
// The 3 x 3 sharpening kernel (centre 1 + 8a, neighbours -a) with a = percent / 100; edges kept.
QImage SharpenPicture(const QImage& picture, int percent);
// Each channel the median of the size x size neighbourhood (odd, 3 .. 15); edge pixels use the
// neighbours they have.
QImage MedianPicture(const QImage& picture, int size = 3);
// Each channel spread over 0 .. 255 by its cumulative histogram.
QImage EqualizePicture(const QImage& picture);
// The grey relief of the brightness: 128 plus depth / 100 times the difference of the pixels on
// either side of each pixel along the direction (0 north, 1 north-east, 2 east, 3 south-east,
// 4 south, 5 south-west, 6 west, 7 north-west; the pixel that way minus the one opposite).
QImage EmbossPicture(const QImage& picture, int direction = 3, int depth = 100);
inline constexpr int kEmbossDirections = 8;
// Turned by `degrees` clockwise: with `resize` the picture grows to hold all of it, otherwise it
// keeps its size about its centre and the corners are cut. Uncovered pixels take `fill`.
QImage RotatePicture(const QImage& picture, double degrees, bool resize = true, QRgb fill = qRgb(255, 255, 255));
// Sheared by `factor`: along x (each row moved by factor x its y) or, not `horizontal`, along y;
// the picture grows to hold it and uncovered pixels take `fill`.
QImage ShearPicture(const QImage& picture, double factor, bool horizontal = true, QRgb fill = qRgb(255, 255, 255));

}  // namespace quorra
