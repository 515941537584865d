/*
 * Moves the raw-import options between their stored integers and the panel's control values, then
 * derives the image size, image count and sample format from them. A preset click writes the
 * options first and refills the controls from them, so both sides agree afterwards. Automatic
 * sizing overwrites the stored columns and rows, so a later fill shows the computed side.
 */
#include "data/raw_import.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <vector>

#include "platform/cformat.h"

namespace quorra {

RawImportOptions g_rawImportOptions;

namespace {

constexpr int32_t kMinimumSide = 64;
constexpr int32_t kDigitalInstHeader = 8192;

std::string DecimalText(int32_t value)
{
  return FormatC("%d", value);
}

}  // namespace

void FillRawImportControls(const RawImportOptions& options, RawImportControls& controls)
{
  controls.swapBytes = options.swapBytes != 0;
  controls.sixteenBits = options.sixteenBits != 0;
  controls.signedData = options.signedData != 0;
  controls.autoResolution = options.autoResolution != 0;
  controls.columns = DecimalText(options.columns);
  controls.rows = DecimalText(options.rows);
  controls.skipBytes = DecimalText(options.skipBytes);
  controls.ascii = options.ascii != 0;
  controls.binary = options.ascii == 0;
  if (options.layout == 1 || options.layout == 2) {
    controls.digitalInst = options.layout == 1;
    controls.plainBinary = options.layout == 2;
  }
}

void ApplyRawImportPreset(int layout, RawImportControls& controls, RawImportOptions& options)
{
  // These three values are taken from the controls first, because the refill at the end would
  // otherwise overwrite edits not yet stored in the options.
  options.autoResolution = controls.autoResolution ? 1 : 0;
  options.columns = DialogNumber(controls.columns);
  options.rows = DialogNumber(controls.rows);
  options.layout = layout;
  options.ascii = 0;
  options.swapBytes = 0;
  options.sixteenBits = 1;
  options.signedData = layout == 1 ? 1 : 0;
  options.skipBytes = layout == 1 ? kDigitalInstHeader : 0;
  FillRawImportControls(options, controls);
}

void ReadRawImportControls(const RawImportControls& controls, RawImportOptions& options)
{
  options.ascii = controls.ascii ? 1 : 0;
  options.swapBytes = controls.swapBytes ? 1 : 0;
  options.sixteenBits = controls.sixteenBits ? 1 : 0;
  options.signedData = controls.signedData ? 1 : 0;
  options.autoResolution = controls.autoResolution ? 1 : 0;
  options.columns = DialogNumber(controls.columns);
  options.rows = DialogNumber(controls.rows);
  options.skipBytes = DialogNumber(controls.skipBytes);
  // With both flags set layout 1 wins; with neither the layout is 0.
  options.layout = controls.digitalInst ? 1 : controls.plainBinary ? 2 : 0;
}

std::optional<int32_t> ReadDialogNumber(const std::string& text)
{
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  const size_t digits = i;
  int64_t value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    value = value * 10 + (text[i] - '0');
    // Checked after each digit, so the 64-bit value cannot overflow however long the text is:
    // 2147483647 passes, 2147483648 is refused.
    if (value > INT32_MAX) return std::nullopt;
  }
  // Empty or blank text stops here; "12 5" gets past but fails the end check below.
  if (i == digits) return std::nullopt;
  while (i < text.size() && text[i] == ' ') ++i;
  if (i != text.size()) return std::nullopt;
  return static_cast<int32_t>(value);
}

int32_t DialogNumber(const std::string& text)
{
  return ReadDialogNumber(text).value_or(0);
}

RawSizing SizeRawImage(int64_t fileLength, RawImportOptions& options, int& images)
{
  const int64_t length = fileLength - options.skipBytes;
  images = 1;
  if (options.autoResolution) {
    // A header longer than the file leaves nothing to size.
    const int64_t usable = length > 0 ? length : 0;
    int64_t side = 0;
    // Two images of two-byte samples need 4 bytes a place: 1056768 bytes less a header of 8192
    // leave 1048576, a quarter is 262144, and the side is 512.
    if (options.layout == 1) {
      // The whole number of places of the two 16-bit images that the file holds.
      // NOLINTNEXTLINE(bugprone-integer-division)
      side = static_cast<int64_t>(std::sqrt(static_cast<double>(usable / 4)));
      images = 2;
    } else {
      // The whole number of 16-bit samples that the file holds.
      // NOLINTNEXTLINE(bugprone-integer-division)
      side = static_cast<int64_t>(std::sqrt(static_cast<double>(usable / 2)));
    }
    options.columns = options.rows = static_cast<int32_t>(side);
  }
  if (options.columns < kMinimumSide || options.rows < kMinimumSide) return RawSizing::TooSmallSide;
  // Widened before multiplying: even two sides of INT32_MAX at two bytes a sample fit in 64 bits.
  // The product is positive here, so a negative length always ends as FileTooShort.
  const int64_t bytes = static_cast<int64_t>(options.columns) * options.rows * (options.sixteenBits ? 2 : 1);
  if (bytes > length) return RawSizing::FileTooShort;
  return RawSizing::Ok;
}

SampleFormat RawSampleFormat(const RawImportOptions& options)
{
  // Text takes precedence over the sample width, and swapBytes counts only for 16-bit samples.
  return options.ascii          ? SampleFormat::Text
         : !options.sixteenBits ? SampleFormat::Byte
         : options.swapBytes    ? SampleFormat::WordSwapped
                                : SampleFormat::Word;
}

}  // namespace quorra
