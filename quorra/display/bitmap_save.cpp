#include "display/bitmap_save.h"

#include <QImageWriter>

#include <cstring>
#include <vector>

#include "app/text_helpers.h"

namespace quorra {

BitmapSaveSettings g_bitmapSaveSettings;

const BitmapFormat kBitmapFormats[kBitmapFormatCount] = {
    {1104, "JPEG", 10, ".JPG", 24, false, "jpeg"},
    {1105, "EPS", 16, ".EPS", 8, true, nullptr},
    {1106, "TIFF", 3, ".TIF", 24, false, "tiff"},
    {1118, "TIFF compressed", 87, ".TIF", 24, false, "tiff"},
    {1107, "BMP  (Windows)", 6, ".BMP", 24, false, "bmp"},
    {1108, "BMP  (OS/2 Version 1.x)", 14, ".BMP", 24, true, nullptr},
    {1109, "BMP  (OS/2 Version 2.x)", 74, ".BMP", 24, true, nullptr},
    {1110, "PCX", 1, ".PCX", 24, true, nullptr},
    {1111, "Windows Metafile", 15, ".WMF", 24, false, nullptr},
    {1112, "Adobe Photoshop 3.0", 76, ".PSD", 24, true, nullptr},
    {1113, "Portable Network Graphics", 75, ".PNG", 24, true, "png"},
    {1114, "TARGA", 4, ".TGA", 24, true, "tga"},
    {1115, "Sun Raster", 55, ".RAS", 24, true, nullptr},
    {1116, "Wordperfect", 54, ".WPG", 8, true, nullptr},
    {1117, "MacPict", 56, ".PCT", 24, true, nullptr},
};

const BitmapFormat* FindBitmapFormat(int code)
{
  for (const BitmapFormat& f : kBitmapFormats)
    if (f.code == code) return &f;
  return nullptr;
}

bool IsBitmapFormatEnabled(const BitmapFormat& format, bool enableAll)
{
  if (format.needsAll && !enableAll) return false;
  return format.writer && QImageWriter::supportedImageFormats().contains(format.writer);
}

bool IsBitsEnabled(int code, int bits, bool enableAll)
{
  const bool a = enableAll;
  switch (code) {
    case 3: case 87: case 4: case 6:  // TIFF, TIFF compressed, TARGA, BMP (Windows)
      return bits == 24 || (a && (bits == 8 || bits == 16 || bits == 32));
    case 10: case 14: case 74: case 15: case 75: case 76: case 1:  // JPEG, OS/2 BMPs, WMF, PNG, PSD, PCX
      return bits == 24 || (a && bits == 8);
    case 55:  // Sun Raster
      return bits == 24 || (a && (bits == 8 || bits == 32));
    case 56:  // MacPict
      return a && (bits == 8 || bits == 24);
    case 16:  // EPS
      return a && bits == 8;
    case 54:  // Wordperfect
      return bits == 8;
    default:
      return false;
  }
}

void ChooseBitmapFormat(BitmapSaveSettings& settings, const BitmapFormat& format)
{
  settings.format = format.code;
  settings.extension = format.extension;
  settings.bits = format.bits;
}

std::string BitmapFileName(const std::string& chosen, const BitmapSaveSettings& settings)
{
  std::vector<char> name(chosen.begin(), chosen.end());
  name.push_back('\0');
  StripExtension(name.data());
  return std::string(name.data()) + settings.extension;
}

int SaveBitmapFile(const QImage& picture, const std::string& path, const BitmapSaveSettings& settings)
{
  const BitmapFormat* format = FindBitmapFormat(settings.format);
  if (!format || !format->writer || picture.isNull()) return 1;
  QImage pixels;
  switch (settings.bits) {
    case 8: pixels = picture.convertToFormat(QImage::Format_Indexed8); break;
    case 16: pixels = picture.convertToFormat(QImage::Format_RGB16); break;
    case 32: pixels = picture.convertToFormat(QImage::Format_ARGB32); break;
    default: pixels = picture.convertToFormat(QImage::Format_RGB888); break;
  }
  QImageWriter writer(QString::fromLocal8Bit(path), format->writer);
  if (settings.format == 87) writer.setCompression(1);  // LZW
  if (settings.format == 10) writer.setQuality(98);  // the finest quality short of lossless
  return writer.write(pixels) ? 0 : 1;
}

}  // namespace quorra
