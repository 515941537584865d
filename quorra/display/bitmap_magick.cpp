// The raster library's writers of the Bitmap View's formats that Qt lacks. Kept in a file of its
// own: the library's headers are large and define names that clash with the rest of the program.
#include <mutex>
#include <vector>

#include <Magick++.h>

#include "display/bitmap_save.h"

namespace quorra {

QByteArray EncodeMagickPicture(const QImage& pixels, const char* format, int bits)
{
  static std::once_flag started;
  std::call_once(started, [] { Magick::InitializeMagick(nullptr); });
  if (pixels.isNull()) return {};
  const bool alpha = bits == 32;
  const QImage rgb = pixels.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
  const int w = rgb.width(), h = rgb.height(), channels = alpha ? 4 : 3;
  // The rows packed one after the other, without the picture's row padding.
  std::vector<unsigned char> packed(static_cast<size_t>(w) * h * channels);
  for (int y = 0; y < h; ++y)
    std::copy_n(rgb.constScanLine(y), static_cast<size_t>(w) * channels,
                packed.begin() + static_cast<ptrdiff_t>(y) * w * channels);
  try {
    Magick::Image image(static_cast<size_t>(w), static_cast<size_t>(h), alpha ? "RGBA" : "RGB", Magick::CharPixel,
                        packed.data());
    image.magick(format);
    // 16 bits are five per channel, the depth at which the library writes 16-bit pixels.
    image.depth(bits == 16 ? 5 : 8);
    if (bits == 8)
      image.type(Magick::PaletteType);
    else if (alpha)
      image.type(Magick::TrueColorMatteType);
    else
      image.type(Magick::TrueColorType);
    Magick::Blob blob;
    image.write(&blob);
    return QByteArray(static_cast<const char*>(blob.data()), static_cast<qsizetype>(blob.length()));
  } catch (const Magick::Exception&) {
    return {};
  }
}

}  // namespace quorra
