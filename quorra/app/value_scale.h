#pragma once
// The value scale of the rendering and scan-control pages: up to two value boxes with their
// scroll bars, a scale picture and a caption, drawn as one group; and the value boxes' texts.
#include <cstdint>

#include <QFont>
#include <QRgb>

#include "platform/window_handle.h"

namespace quorra {

// The six control identifiers of one adjustable value; a negative identifier means absent.
struct ControlGroup {
  int32_t valueBox = -1;
  int32_t valueBox2 = -1;
  int32_t scrollBar = -1;
  int32_t scrollBar2 = -1;
  int32_t scale = -1;
  int32_t caption = -1;
};

// Sets a control's text with FormatValue (of a copy of the value).
void SetDlgItemValue(WindowHandle dialog, int id, float value);
// Sets a control's text with the scan-control pages' compact number format.
void SetDlgItemValueCompact(WindowHandle dialog, int id, float value, int mode);

// Scroll position 0 to 1000 of a value: linear for decades 0 or -1, (v - min) * 1000 /
// (max - min); logarithmic for decades >= 1 with min and max as decade exponents,
// log10(v) * 1000 / (max - min) - (1000 / decades) * min; cut to an integer. Positions outside
// 0 to 1000 are returned as they are. Equal bounds give 0 for a value at or below them and 1000
// above.
int32_t ValueScalePosition(float value, float min, float max, int decades);

// Draws the group: the caption (centred, colour-table entry 252), the scale (an axis from min to
// max, or decade ticks and labels), and each present value box and scroll bar pair (value1 with
// the first, value2 with the second): the bar shown with range 0 to 1000 and its thumb at the
// value's position, the box with FormatValue, or on a logarithmic scale "OFF" (value <= 0),
// ">>>>" or "<<<<" (position beyond the scale).
void DrawValueScale(WindowHandle dialog, const QFont* font, const ControlGroup& group, float min, float max,
                    float value1, float value2, const char* caption, int decades);

// The range selector of the pages' control groups, drawn only while the dialog is on screen. Its
// ids: the text fields of values 1 and 2 (valueBox, valueBox2), their scroll bars, the scale
// picture and the title field; a text field id below -1 hides control -id and the value's bar, -1
// leaves the value alone. Scroll positions 0 to 1000: linear from low to high (decades <= 0), or
// logarithmic over `decades` decades from the exponent `low`. Texts by FormatValueText; a linear
// value outside the limits or a position off the scale reads "Range" (at 0 or 1000), a value at
// or below 0 on a logarithmic scale "OFF". The title is centred at the field's top in the title
// colour; the linear scale is an axis in dark grey (48, 48, 48), the logarithmic one decade ticks
// with labels.
void DrawColorRangeBar(WindowHandle dialog, const QFont* font, const ControlGroup& ids, float low, float high,
                       float value1, float value2, const char* title, int decades, QRgb titleColor);
// The same with the title in the plots' fixed colour of an index (243 ... 255).
void DrawColorRangeBarIndexed(WindowHandle dialog, const QFont* font, const ControlGroup& ids, float low, float high,
                              float value1, float value2, const char* title, int decades, int colorIndex);

// Clears the group's scale, sets the caption text and disables every present control.
void BlankControlGroup(WindowHandle dialog, const ControlGroup& group, const char* caption);

// The text in the display font at the top of a control, horizontally centred (never left of 0).
void DrawCenteredControlText(WindowHandle dialog, int id, const char* text, int colorIndex);

}  // namespace quorra
