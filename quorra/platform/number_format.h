#pragma once
// Number formats of the value boxes and the step of arrow-key adjustments.

namespace quorra {

// Size a text buffer for FormatValue needs at the least.
inline constexpr int kValueTextSize = 16;

// Writes *value into text (kValueTextSize bytes) with a format chosen by its magnitude: "%0.3e"
// from 1,000,000, then "%0.1f", "%0.2f", "%0.3f", "%0.4f", "%0.5f" down to 0.0001 and "%0.1e"
// down to 0.00001; a smaller magnitude sets *value to 0 and writes "0.0".
void FormatValue(float* value, char* text);

// The step by which arrow keys change a value, chosen by the value itself (so every negative
// value takes the smallest step); `fine` selects the fine column.
float GetIncrementStep(float value, int fine);

}  // namespace quorra
