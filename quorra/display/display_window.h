#pragma once
// The display window of a buffer (the value range spread over the colours) as the "Data
// Rendering" pages set it: width, upper and lower limit, contrast and brightness, each kept inside
// the buffer's display-range limits, and the slider and scroll positions that show them.
#include <cstdint>

namespace quorra {

struct BufferRecord;

// The decades the width sliders span for a buffer: from 10^floor to 10^ceiling, with R the width
// of the display range: ceiling 1 for R up to 10, else ceil(log10 R); floor -4 for R x 1e-5 up
// to 1e-4, else floor(log10(R x 1e-5)). minWidth = 10^floor.
struct WidthScale {
  int ceiling = 1, floor = -4;
  double minWidth = 1e-4;
};
WidthScale DisplayWidthScale(const BufferRecord& record);

// Logarithmic slider position (0 to 1000, cut) of a window width, and back.
int32_t WidthSliderPosition(const BufferRecord& record, double width);
double WidthAtSliderPosition(const BufferRecord& record, int32_t position);
// Scroll position (0 to 1000, cut) of a value between the display-range limits; 0 when the range
// is empty.
int32_t RangeScrollPosition(const BufferRecord& record, double value);

// The operations of the pages; each posts the deferred redraw (action 8, second tick) when it
// changes the window. The limit setters return false, changing nothing, when the new limit would
// not stay on its side of the other. SetZRange and SetContrast also redraw the Color Editor while
// it is open, and tell what limited the width they were given: raised to the least width, or
// narrowed so that the window stays within the display range.
enum class WidthLimit { None, Least, Range };
WidthLimit SetZRange(BufferRecord& record, double width);
bool SetHighLimit(BufferRecord& record, double value);
bool SetLowLimit(BufferRecord& record, double value);
WidthLimit SetContrast(BufferRecord& record, double width);
void SetBrightness(BufferRecord& record, double centre);

}  // namespace quorra
