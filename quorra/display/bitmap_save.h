#pragma once
// Saving the Bitmap View's picture: the fifteen formats of the save panel with the bits per pixel
// each allows, the save settings that persist for the run, and the writer. Formats that the image
// library cannot write are offered disabled.
#include <QImage>

#include <cstdint>
#include <string>

namespace quorra {

struct BitmapSaveSettings {
  int32_t format = 3;  // TIFF
  std::string extension = ".TIF";
  int32_t bits = 24;
  int32_t enableAll = 0;  // "Enable all formats"
};
extern BitmapSaveSettings g_bitmapSaveSettings;

struct BitmapFormat {
  int button;           // radio button of the save panel
  const char* caption;
  int code;             // format code
  const char* extension;
  int bits;             // bits per pixel set on choosing it
  bool needsAll;        // enabled only while "Enable all formats" is ticked
  const char* writer;   // the image library's format name, null when it cannot write it
};
inline constexpr int kBitmapFormatCount = 15;
extern const BitmapFormat kBitmapFormats[kBitmapFormatCount];
// Bits-per-pixel buttons 1138 to 1141.
inline constexpr int kBitsButtons[4][2] = {{1138, 8}, {1139, 16}, {1140, 24}, {1141, 32}};

const BitmapFormat* FindBitmapFormat(int code);
// The format's button is enabled: allowed by the option, and writable.
bool IsBitmapFormatEnabled(const BitmapFormat& format, bool enableAll);
// The bits button is enabled for the format code.
bool IsBitsEnabled(int code, int bits, bool enableAll);
// A format button sets format, extension and bits.
void ChooseBitmapFormat(BitmapSaveSettings& settings, const BitmapFormat& format);

// The chosen name without an extension of up to three characters, with the format's extension.
std::string BitmapFileName(const std::string& chosen, const BitmapSaveSettings& settings);
// Writes the picture at the settings' format and depth: 0, or non-zero when it cannot be written.
int SaveBitmapFile(const QImage& picture, const std::string& path, const BitmapSaveSettings& settings);

}  // namespace quorra
