#pragma once
// The slider scale of the tool pages: a value shown at once by a slider of 1,000 steps, a spin
// button, an edit field, a caption and a ruler above the slider, linear or over whole decades.
// The reverse mapping (slider position to value) belongs to each page.
#include <cstdint>
#include <string>

#include <QFont>

#include "platform/window_handle.h"

namespace quorra {

// The controls of one scale, -1 for none: the edits of values A and B, the slider ids of A and B
// (descriptive only), the static control that carries the ruler, the control whose text is the
// label.
struct SliderScaleIds {
  int32_t editA = -1, editB = -1, sliderA = -1, sliderB = -1, ruler = -1, label = -1;
};

// Slider position and edit text of one value. `mode` 0 or -1 is linear from `minimum` to
// `maximum`, n > 0 logarithmic over n decades with the bounds as decade exponents; `range` is
// the slider's own span (1,000 normally). Linear texts by `format`: 0 "%0.1f", "%0.2f" or
// "%0.3f" by magnitude, 1 "0.0" below 0.1, otherwise FormatValue; ">>>>" above the maximum,
// "?" below the minimum. Logarithmic: "OFF" at or below 0, ">>>>" past the end.
struct SliderReading {
  int32_t position = 0;
  std::string text;
};
SliderReading SliderScaleReading(float minimum, float maximum, float value, int mode, int format, int32_t range = 1000);

// Draws the scale: the label, the ruler (an axis from minimum to maximum, or decade ticks with
// labels 1e-6 to 1e+6), and for A (when ids.editA >= 0) and B (when ids.editB >= 0) the slider
// position, the spin position (its low 16 bits) and the edit text. Sliders and spins may be null;
// the slider span is that of slider B (`sliderRange`), 1,000 without it.
void DrawSliderScale(WindowHandle dialog, WindowHandle sliderA, WindowHandle spinA, WindowHandle sliderB,
                     WindowHandle spinB, const QFont* font, const SliderScaleIds& ids, float minimum, float maximum,
                     float valueA, float valueB, const char* label, int mode, int format, int32_t sliderRange = 1000);

}  // namespace quorra
