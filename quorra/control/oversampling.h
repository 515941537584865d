#pragma once
// The oversampling choice of a scan: how many samples the controller takes per point on the way in
// and on the way out, limited by how many fit into one point's time. Everything the dialog shows
// follows from these values; nothing else in the program reads or sets them.
#include <cstdint>
#include <string>
#include <vector>

namespace quorra {

struct OversamplingValues {
  int32_t count = 0;  // with `rate`, the inputs of the maximum
  float rate = 0.0f;
  int32_t baseCount = 0;
  uint8_t scanning = 0;  // the choices are locked while set
  int32_t maximum = 1;
  bool maximumChanged = false;
  int32_t inputFactor = 0;  // the current choices
  int32_t outputFactor = 0;
};
extern OversamplingValues g_oversampling;

// The factors of the buttons of one row; the last stands for the maximum.
inline constexpr int32_t kOversamplingFactors[6] = {0, 2, 4, 8, 16, 32};
inline constexpr int kOversamplingButtons = 7;
inline constexpr int kInputFirstButton = 4109;
inline constexpr int kOutputFirstButton = 4130;

// 1,000,000 / (count x rate) / base count, truncated and at least 1. Inputs that make no positive
// divisor give 1: a dialog opened before any scan is set up must not divide by zero.
int32_t OversamplingMaximum(int32_t count, float rate, int32_t baseCount);
// The factor of button `index` (0 .. 6) of a row.
int32_t OversamplingButtonFactor(int index, int32_t maximum);

// One mark of the graph, at a pixel of the graph control.
struct OversamplingMark {
  int x, y;
};
// Mark i (1 .. n) of n stands at x = left + 40 + i (width - 40) / (n + 1), y = bottom - 40 - i
// |height - 40| / (n + 1).
std::vector<OversamplingMark> OversamplingMarks(int n, int left, int bottom, int width, int height);

// What one redraw shows, computed from the values (which it updates: the maximum, its changed flag
// and the factors limited to it).
struct OversamplingView {
  bool enabled[2][kOversamplingButtons];  // [0] input row, [1] output row
  int checked[2];                         // the checked button's index in each row
  std::string maximum;                    // figure 4125
  std::string pointRate;                  // 4122: base count x maximum / (input factor + 1)
  std::string baseCount;                  // 4123
  std::string twiceCount;                 // 4124
  bool locked;                            // the scan-lock warning shows
};
OversamplingView RecomputeOversampling(OversamplingValues& values);

// A click on button `id` of either row: sets that row's factor unless a scan locks the choices.
// True when the factor was set (the dialog then redraws).
bool ChooseOversampling(OversamplingValues& values, int id);

}  // namespace quorra
