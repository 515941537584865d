#include "display/bitmap_save.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>
#include <vector>

#include <QBuffer>
#include <QImageWriter>

#include "platform/file_stream.h"
#include "platform/text_helpers.h"

namespace quorra {

BitmapSaveSettings g_bitmapSaveSettings;

using W = BitmapWriter;
const BitmapFormat kBitmapFormats[kBitmapFormatCount] = {
    {1104, "JPEG", 10, ".JPG", 24, false, W::Qt, "jpeg"},
    {1105, "EPS", 16, ".EPS", 8, true, W::Own, "EPS"},
    {1106, "TIFF", 3, ".TIF", 24, false, W::Qt, "tiff"},
    {1118, "TIFF compressed", 87, ".TIF", 24, false, W::Qt, "tiff"},
    {1107, "BMP  (Windows)", 6, ".BMP", 24, false, W::Own, "BMP"},
    {1108, "BMP  (OS/2 Version 1.x)", 14, ".BMP", 24, true, W::Magick, "BMP2"},
    {1109, "BMP  (OS/2 Version 2.x)", 74, ".BMP", 24, true, W::Own, "OS2"},
    {1110, "PCX", 1, ".PCX", 24, true, W::Magick, "PCX"},
    {1111, "Windows Metafile", 15, ".WMF", 24, false, W::Own, "WMF"},
    {1112, "Adobe Photoshop 3.0", 76, ".PSD", 24, true, W::Magick, "PSD"},
    {1113, "Portable Network Graphics", 75, ".PNG", 24, true, W::Qt, "png"},
    {1114, "TARGA", 4, ".TGA", 24, true, W::Magick, "TGA"},
    {1115, "Sun Raster", 55, ".RAS", 24, true, W::Magick, "SUN"},
    {1116, "Wordperfect", 54, ".WPG", 8, true, W::Own, "WPG"},
    {1117, "MacPict", 56, ".PCT", 24, true, W::Magick, "PICT"},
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
  return format.by != BitmapWriter::Qt || QImageWriter::supportedImageFormats().contains(format.writer);
}

bool IsBitsEnabled(int code, int bits, bool enableAll)
{
  const bool a = enableAll;
  switch (code) {
    case 3:
    case 87:
    case 4:
    case 6:  // TIFF, TIFF compressed, TARGA, BMP (Windows)
      return bits == 24 || (a && (bits == 8 || bits == 16 || bits == 32));
    case 10:
    case 14:
    case 74:
    case 15:
    case 75:
    case 76:
    case 1:  // JPEG, OS/2 BMPs, WMF, PNG, PSD, PCX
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
  // Only the file's own name loses its suffix: a short name in a folder "d.x" stays in that folder.
  const size_t slash = chosen.find_last_of('/');
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  std::vector<char> name(chosen.begin() + static_cast<std::ptrdiff_t>(start), chosen.end());
  name.push_back('\0');
  StripExtension(name.data());
  return chosen.substr(0, start) + name.data() + settings.extension;
}

std::string BitmapFileWritten(const std::string& chosen, const BitmapSaveSettings& settings)
{
  return FileWrittenFor(BitmapFileName(chosen, settings), chosen);
}

QImage PictureAtDepth(const QImage& picture, int bits)
{
  switch (bits) {
    case 8:
      return picture.convertToFormat(QImage::Format_Indexed8);
    case 16:
      return picture.convertToFormat(QImage::Format_RGB16);
    case 32:
      return picture.convertToFormat(QImage::Format_ARGB32);
    default:
      return picture.convertToFormat(QImage::Format_RGB888);
  }
}

namespace {

// Little-endian fields of the binary formats; PostScript is text.
void Put16(QByteArray& out, uint32_t v)
{
  out.append(static_cast<char>(v & 0xFF));
  out.append(static_cast<char>((v >> 8) & 0xFF));
}
void Put32(QByteArray& out, uint32_t v)
{
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// The picture's 256 palette colours at 8 bits (unused entries black).
QList<QRgb> Palette256(const QImage& indexed)
{
  QList<QRgb> colours = indexed.colorTable();
  colours.resize(256, qRgb(0, 0, 0));
  return colours;
}

// A device-independent bitmap: a header of `headerSize` bytes (past the 40 of the Windows header
// all 0), the palette at 8 bits, and the rows bottom-up, each padded to 4 bytes. 8, 16 (five bits
// each of red, green and blue), 24 or 32 bits (blue, green, red and a zero byte).
QByteArray DibBytes(const QImage& picture, int bits, uint32_t headerSize)
{
  const bool indexed = bits == 8;
  const QImage pixels = indexed ? PictureAtDepth(picture, 8) : picture.convertToFormat(QImage::Format_RGB32);
  const int w = pixels.width(), h = pixels.height();
  const int rowBytes = ((w * bits + 31) / 32) * 4;
  QByteArray out;
  Put32(out, headerSize);
  Put32(out, static_cast<uint32_t>(w));
  Put32(out, static_cast<uint32_t>(h));
  Put16(out, 1);
  Put16(out, static_cast<uint32_t>(bits));
  Put32(out, 0);  // uncompressed
  Put32(out, static_cast<uint32_t>(rowBytes * h));
  Put32(out, 3780);  // 96 dots per inch, in dots per metre
  Put32(out, 3780);
  Put32(out, indexed ? 256 : 0);
  Put32(out, 0);
  out.append(QByteArray(static_cast<int>(headerSize) - 40, '\0'));
  if (indexed)
    for (QRgb c : Palette256(pixels)) {
      out.append(static_cast<char>(qBlue(c)));
      out.append(static_cast<char>(qGreen(c)));
      out.append(static_cast<char>(qRed(c)));
      out.append('\0');
    }
  for (int y = h - 1; y >= 0; --y) {
    QByteArray row;
    row.reserve(rowBytes);
    if (indexed) {
      row.append(reinterpret_cast<const char*>(pixels.constScanLine(y)), w);
    } else {
      const QRgb* line = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
      for (int x = 0; x < w; ++x) {
        const QRgb c = line[x];
        if (bits == 16) {
          Put16(row, static_cast<uint32_t>((qRed(c) >> 3) << 10 | (qGreen(c) >> 3) << 5 | qBlue(c) >> 3));
          continue;
        }
        row.append(static_cast<char>(qBlue(c)));
        row.append(static_cast<char>(qGreen(c)));
        row.append(static_cast<char>(qRed(c)));
        if (bits == 32) row.append('\0');
      }
    }
    row.append(QByteArray(rowBytes - row.size(), '\0'));
    out.append(row);
  }
  return out;
}

// The bitmap file: the file header before a DIB whose own header is `headerSize` bytes.
QByteArray BitmapFileBytes(const QImage& picture, int bits, uint32_t headerSize)
{
  const QByteArray dib = DibBytes(picture, bits, headerSize);
  const uint32_t palette = bits == 8 ? 256 * 4 : 0;
  QByteArray out("BM");
  Put32(out, static_cast<uint32_t>(14 + dib.size()));
  Put32(out, 0);
  Put32(out, 14 + headerSize + palette);
  return out + dib;
}

// Every format is made whole in memory and written through the checked write: a file that
// cannot be written leaves the old one as it was, and `reason` gets the system's words.
int WriteBytes(const std::string& path, const QByteArray& bytes, std::string* reason)
{
  if (bytes.isEmpty()) return 1;
  return WriteFileChecked(path, std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), false, reason)
             ? 0
             : 1;
}

}  // namespace

QByteArray EncodeOs2Bitmap(const QImage& picture, int bits)
{
  if (picture.isNull()) return {};
  return BitmapFileBytes(picture, bits == 8 ? 8 : 24, 64);
}

QByteArray EncodeWindowsBitmap(const QImage& picture, int bits)
{
  if (picture.isNull()) return {};
  return BitmapFileBytes(picture, bits == 8 || bits == 16 || bits == 32 ? bits : 24, 40);
}

QByteArray EncodeWindowsMetafile(const QImage& picture, int bits)
{
  const int w = picture.width(), h = picture.height();
  if (picture.isNull() || w > 32767 || h > 32767) return {};
  const QByteArray dib = DibBytes(picture, bits == 8 ? 8 : 24, 40);
  // The placeable header: key, no handle, the bounding box in pixels at 96 per inch, the
  // checksum of its first ten words.
  QByteArray placeable;
  Put32(placeable, 0x9AC6CDD7u);
  Put16(placeable, 0);
  Put16(placeable, 0), Put16(placeable, 0), Put16(placeable, static_cast<uint32_t>(w)),
      Put16(placeable, static_cast<uint32_t>(h));
  Put16(placeable, 96);
  Put32(placeable, 0);
  uint16_t sum = 0;
  for (int k = 0; k < 10; ++k)
    sum ^=
        static_cast<uint16_t>(static_cast<uint8_t>(placeable[2 * k]) | static_cast<uint8_t>(placeable[2 * k + 1]) << 8);
  Put16(placeable, sum);
  // Records: size in 16-bit words (the 6-byte record head included), function, parameters.
  QByteArray records;
  uint32_t largest = 0;
  auto record = [&](uint16_t function, const QByteArray& params) {
    const uint32_t words = static_cast<uint32_t>(3 + params.size() / 2);
    largest = std::max(largest, words);
    Put32(records, words);
    Put16(records, function);
    records.append(params);
  };
  QByteArray p;
  Put16(p, 0), Put16(p, 0);
  record(0x020B, p);  // window origin (y, x)
  p.clear();
  Put16(p, static_cast<uint32_t>(h)), Put16(p, static_cast<uint32_t>(w));
  record(0x020C, p);  // window extent (y, x)
  p.clear();
  Put32(p, 0x00CC0020u);  // copy the source
  Put16(p, 0);            // the palette holds colours
  Put16(p, static_cast<uint32_t>(h)), Put16(p, static_cast<uint32_t>(w)), Put16(p, 0), Put16(p, 0);  // source
  Put16(p, static_cast<uint32_t>(h)), Put16(p, static_cast<uint32_t>(w)), Put16(p, 0), Put16(p, 0);  // destination
  p.append(dib);
  record(0x0F43, p);   // the picture, stretched into its place
  record(0x0000, {});  // end of file
  QByteArray header;
  Put16(header, 1);  // in memory
  Put16(header, 9);  // header words
  Put16(header, 0x0300);
  Put32(header, static_cast<uint32_t>(9 + records.size() / 2));
  Put16(header, 0);
  Put32(header, largest);
  Put16(header, 0);
  return placeable + header + records;
}

QByteArray EncodeWordPerfectGraphics(const QImage& picture)
{
  const int w = picture.width(), h = picture.height();
  if (picture.isNull() || w > 65535 || h > 65535) return {};
  const QImage pixels = PictureAtDepth(picture, 8);
  QByteArray out;
  out.append("\xFFWPC", 4);
  Put32(out, 16);      // the records follow the header
  out.append('\x01');  // product
  out.append('\x16');  // graphics file
  out.append('\x01');  // version 1.0
  out.append('\0');
  Put16(out, 0);  // not encrypted
  Put16(out, 0);
  // A record: its type, then its length in one byte, or 0xFF and a word, or 0xFF and two words
  // (the high one flagged) for the longest.
  auto record = [&out](uint8_t type, const QByteArray& data) {
    out.append(static_cast<char>(type));
    const uint32_t n = static_cast<uint32_t>(data.size());
    if (n < 0xFF) {
      out.append(static_cast<char>(n));
    } else {
      out.append('\xFF');
      if (n < 0x8000) {
        Put16(out, n);
      } else {
        Put16(out, (n >> 16) | 0x8000u);
        Put16(out, n & 0xFFFF);
      }
    }
    out.append(data);
  };
  QByteArray d;
  d.append('\x01');
  d.append('\0');
  // The page in WordPerfect units (1200 per inch), the picture at 96 pixels per inch.
  Put16(d, std::min<uint32_t>(65535, static_cast<uint32_t>(w) * 1200 / 96));
  Put16(d, std::min<uint32_t>(65535, static_cast<uint32_t>(h) * 1200 / 96));
  record(0x0F, d);  // start
  d.clear();
  Put16(d, 0);
  Put16(d, 256);
  for (QRgb c : Palette256(pixels)) {
    d.append(static_cast<char>(qRed(c)));
    d.append(static_cast<char>(qGreen(c)));
    d.append(static_cast<char>(qBlue(c)));
  }
  record(0x0E, d);  // colour map
  d.clear();
  Put16(d, static_cast<uint32_t>(w));
  Put16(d, static_cast<uint32_t>(h));
  Put16(d, 8);
  Put16(d, 96);
  Put16(d, 96);
  // Rows top-down, each as runs of up to 127 bytes copied as they are.
  for (int y = 0; y < h; ++y) {
    const uchar* line = pixels.constScanLine(y);
    for (int x = 0; x < w; x += 127) {
      const int n = std::min(127, w - x);
      d.append(static_cast<char>(n));
      d.append(reinterpret_cast<const char*>(line + x), n);
    }
  }
  record(0x0B, d);   // bitmap
  record(0x10, {});  // end
  return out;
}

QByteArray EncodeEps(const QImage& picture)
{
  const int w = picture.width(), h = picture.height();
  if (picture.isNull()) return {};
  const QImage pixels = PictureAtDepth(picture, 8);
  auto hex = [](QByteArray& out, uint8_t v) {
    static const char digits[] = "0123456789ABCDEF";
    out.append(digits[v >> 4]);
    out.append(digits[v & 15]);
  };
  QByteArray out;
  out += "%!PS-Adobe-3.0 EPSF-3.0\n";
  out += QByteArray("%%BoundingBox: 0 0 ") + QByteArray::number(w) + ' ' + QByteArray::number(h) + '\n';
  out += "%%LanguageLevel: 2\n%%Pages: 1\n%%EndComments\n%%Page: 1 1\n";
  out += "gsave\n" + QByteArray::number(w) + ' ' + QByteArray::number(h) + " scale\n";
  // The picture's 256 colours as an indexed colour space, one byte per pixel.
  out += "[/Indexed /DeviceRGB 255 <";
  int column = 0;
  for (QRgb c : Palette256(pixels)) {
    if (column++ % 32 == 0) out += '\n';
    hex(out, static_cast<uint8_t>(qRed(c)));
    hex(out, static_cast<uint8_t>(qGreen(c)));
    hex(out, static_cast<uint8_t>(qBlue(c)));
  }
  out += ">] setcolorspace\n";
  out += "<< /ImageType 1 /Width " + QByteArray::number(w) + " /Height " + QByteArray::number(h) +
         " /BitsPerComponent 8 /Decode [0 255] /ImageMatrix [" + QByteArray::number(w) + " 0 0 -" +
         QByteArray::number(h) + " 0 " + QByteArray::number(h) +
         "]\n /DataSource currentfile /ASCIIHexDecode filter >> image\n";
  int count = 0;
  for (int y = 0; y < h; ++y) {
    const uchar* line = pixels.constScanLine(y);
    for (int x = 0; x < w; ++x) {
      hex(out, line[x]);
      if (++count % 40 == 0) out += '\n';
    }
  }
  out += ">\ngrestore\nshowpage\n%%EOF\n";
  return out;
}

int SaveBitmapFile(const QImage& picture, const std::string& path, const BitmapSaveSettings& settings,
                   std::string* reason)
{
  const BitmapFormat* format = FindBitmapFormat(settings.format);
  if (!format || picture.isNull()) return 1;
  const std::string name = format->writer;
  switch (format->by) {
    case BitmapWriter::Magick:
      return WriteBytes(
          path, EncodeMagickPicture(PictureAtDepth(picture, settings.bits), format->writer, settings.bits), reason);
    case BitmapWriter::Own:
      if (name == "EPS") return WriteBytes(path, EncodeEps(picture), reason);
      if (name == "WMF") return WriteBytes(path, EncodeWindowsMetafile(picture, settings.bits), reason);
      if (name == "WPG") return WriteBytes(path, EncodeWordPerfectGraphics(picture), reason);
      if (name == "BMP") return WriteBytes(path, EncodeWindowsBitmap(picture, settings.bits), reason);
      return WriteBytes(path, EncodeOs2Bitmap(picture, settings.bits), reason);
    case BitmapWriter::Qt:
      break;
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format->writer);
  if (settings.format == 87) writer.setCompression(1);  // LZW
  if (settings.format == 10) writer.setQuality(98);     // the finest quality short of lossless
  // JPEG holds no palette: its 8 bits per pixel are one grey channel.
  const bool encoded = settings.format == 10 && settings.bits == 8
                           ? writer.write(picture.convertToFormat(QImage::Format_Grayscale8))
                           : writer.write(PictureAtDepth(picture, settings.bits));
  buffer.close();
  return encoded ? WriteBytes(path, bytes, reason) : 1;
}

}  // namespace quorra
