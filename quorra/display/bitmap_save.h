#pragma once
// Saving the Bitmap View's picture: the fifteen formats of the save panel with the bits per pixel
// each allows, the save settings that persist for the run, and the writers: Qt's image writers,
// the raster library's (linked in bitmap_magick.cpp) and, for the formats neither writes, small
// writers of this program.
#include <cstdint>
#include <string>

#include <QByteArray>
#include <QImage>

namespace quorra {

struct BitmapSaveSettings {
  int32_t format = 3;  // TIFF
  std::string extension = ".TIF";
  int32_t bits = 24;
  int32_t enableAll = 0;  // "Enable all formats"
};
extern BitmapSaveSettings g_bitmapSaveSettings;

// Who writes a format.
enum class BitmapWriter { Qt, Magick, Own };

struct BitmapFormat {
  int button;  // radio button of the save panel
  const char* caption;
  int code;  // format code
  const char* extension;
  int bits;       // bits per pixel set on choosing it
  bool needsAll;  // enabled only while "Enable all formats" is ticked
  BitmapWriter by;
  const char* writer;  // the format's name in the writing library (Qt, Magick), or of our own writer
};
inline constexpr int kBitmapFormatCount = 15;
extern const BitmapFormat kBitmapFormats[kBitmapFormatCount];
// Bits-per-pixel buttons 1138 to 1141.
inline constexpr int kBitsButtons[4][2] = {{1138, 8}, {1139, 16}, {1140, 24}, {1141, 32}};

const BitmapFormat* FindBitmapFormat(int code);
// The format's button is enabled: allowed by the option (and, for Qt's formats, writable by the
// plug-ins installed).
bool IsBitmapFormatEnabled(const BitmapFormat& format, bool enableAll);
// The bits button is enabled for the format code.
bool IsBitsEnabled(int code, int bits, bool enableAll);
// A format button sets format, extension and bits.
void ChooseBitmapFormat(BitmapSaveSettings& settings, const BitmapFormat& format);

// The chosen name without an extension of up to three characters, with the format's extension.
std::string BitmapFileName(const std::string& chosen, const BitmapSaveSettings& settings);
// The file a save of the chosen name writes, as it stands on disk: BitmapFileName's file, or the
// chosen name itself where it is that file in another letter case and stands there exactly, or
// the file of that name in another case (FileWrittenFor). The question before a picture is
// replaced and the write both take it.
std::string BitmapFileWritten(const std::string& chosen, const BitmapSaveSettings& settings);
// Writes the picture at the settings' format and depth through the checked write: 0, or non-zero
// when it cannot be encoded or written (the file that was there then stays as it was; `reason`
// gets the system's words when the write failed).
int SaveBitmapFile(const QImage& picture, const std::string& path, const BitmapSaveSettings& settings,
                   std::string* reason = nullptr);

// The picture at 8 (indexed), 16, 24 or 32 bits per pixel.
QImage PictureAtDepth(const QImage& picture, int bits);
// The raster library's encoder (bitmap_magick.cpp): the file's bytes, empty when the picture
// cannot be encoded.
QByteArray EncodeMagickPicture(const QImage& pixels, const char* format, int bits);
// Our own writers: Encapsulated PostScript, a placeable Windows Metafile holding the picture as
// one device-independent bitmap, WordPerfect graphics and the OS/2 2.x bitmap. Empty when the
// picture cannot be stored in the format.
QByteArray EncodeEps(const QImage& picture);
QByteArray EncodeWindowsMetafile(const QImage& picture, int bits);
QByteArray EncodeWordPerfectGraphics(const QImage& picture);
QByteArray EncodeOs2Bitmap(const QImage& picture, int bits);
// A Windows bitmap file at 8, 16, 24 or 32 bits per pixel (any other number gives 24).
QByteArray EncodeWindowsBitmap(const QImage& picture, int bits);

}  // namespace quorra
