#pragma once
// Import of raw images of other instruments: binary (8 or 16 bits a sample, either byte order,
// signed or not) or decimal text, after a header of a given length. The options are kept until
// the program ends and edited in the option panel of the "Import Raw Data File" dialog; this file
// holds that panel's logic on plain control values, so it works without a window. The import of a
// file into the live buffers is commands/raw_import_command.h.
#include <cstdint>
#include <optional>
#include <string>

#include "data/data_file.h"

namespace quorra {

struct RawImportOptions {
  int32_t ascii = 0;           // decimal text values
  int32_t swapBytes = 0;       // 16-bit values most significant byte first
  int32_t sixteenBits = 0;     // two bytes a sample, else one
  int32_t signedData = 0;      // two's complement values
  int32_t autoResolution = 0;  // a square image sized from the file length
  int32_t columns = 512;
  int32_t rows = 512;
  int32_t skipBytes = 256;  // header bytes skipped
  int32_t layout = 0;       // preset: 1 two signed 16-bit images after 8192 bytes, 2 plain raw binary
};
extern RawImportOptions g_rawImportOptions;

// Controls of the option panel "LOADALIEN".
inline constexpr int kRawSwapBytesId = 1007;
inline constexpr int kRawSignedId = 1008;
inline constexpr int kRawAutoResolutionId = 1009;
inline constexpr int kRawSkipBytesId = 1029;
inline constexpr int kRawColumnsId = 1030;
inline constexpr int kRawRowsId = 1031;
inline constexpr int kRawSixteenBitsId = 1032;
inline constexpr int kRawBinaryId = 1035;
inline constexpr int kRawAsciiId = 1036;
inline constexpr int kRawDigitalInstId = 1039;
inline constexpr int kRawPlainBinaryId = 1040;

// The panel's control values: check marks, radio buttons and edit texts.
struct RawImportControls {
  bool ascii = false;   // radio 1036 "ASCII"
  bool binary = false;  // radio 1035 "Binary"
  bool swapBytes = false;
  bool sixteenBits = false;
  bool signedData = false;
  bool autoResolution = false;
  std::string columns;       // edit 1030 "horizontal"
  std::string rows;          // edit 1031 "vertical"
  std::string skipBytes;     // edit 1029
  bool digitalInst = false;  // radio 1039 "Digital Inst."
  bool plainBinary = false;  // radio 1040 "Raw Binary"
};

// Shows the options in the controls; the preset pair is set only for layouts 1 and 2.
void FillRawImportControls(const RawImportOptions& options, RawImportControls& controls);
// A click on "Digital Inst." (layout 1) or "Raw Binary" (layout 2): the auto-resolution box and
// the two sizes are taken from the controls, the preset's values set, and the controls refilled.
void ApplyRawImportPreset(int layout, RawImportControls& controls, RawImportOptions& options);
// Every option from the controls, as the panel closes (OK and Cancel alike).
void ReadRawImportControls(const RawImportControls& controls, RawImportOptions& options);
// A number typed into an edit: optional blanks, decimal digits, optional blanks; any other text,
// a sign included, reads as 0 (sizes and header lengths are never negative).
int32_t DialogNumber(const std::string& text);
// The same number, or nothing for a text that DialogNumber reads as 0 without holding one.
std::optional<int32_t> ReadDialogNumber(const std::string& text);

// The image size of a raw file of `fileLength` bytes. With automatic resolution the square side
// is computed and kept in the options, and a layout-1 file holds two images. Results: 0 the file
// can be read with `images` images, 1 the side is below 64 (nothing to do, no message), 2 the file
// is smaller than the chosen resolution.
enum class RawSizing { Ok = 0, TooSmallSide = 1, FileTooShort = 2 };
RawSizing SizeRawImage(int64_t fileLength, RawImportOptions& options, int& images);

// How the options' samples are stored: decimal text, single bytes, or 16-bit words in either order.
SampleFormat RawSampleFormat(const RawImportOptions& options);

}  // namespace quorra
