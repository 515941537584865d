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
// Each channel the median of the 3 x 3 neighbourhood; edge pixels use the neighbours they have.
QImage MedianPicture(const QImage& picture);
// Each channel spread over 0 .. 255 by its cumulative histogram.
QImage EqualizePicture(const QImage& picture);
// The grey relief of the brightness: 128 plus the difference of the pixels down-right and
// up-left of each pixel.
QImage EmbossPicture(const QImage& picture);
// Turned by `degrees` clockwise, or sheared along x by `factor`; the new corners filled white.
QImage RotatePicture(const QImage& picture, double degrees);
QImage ShearPicture(const QImage& picture, double factor);

}  // namespace quorra
