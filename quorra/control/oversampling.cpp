/*
 * Works out how many samples fit into one point's time and holds the two choices of a row of
 * buttons to that limit. RecomputeOversampling derives the maximum, writes it and the cut factors
 * back into the values, then builds the texts and button states from them. ChooseOversampling
 * relies on the maximum stored there, so a recompute has to come before a click and another after
 * it.
 */
#include "control/oversampling.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/cformat.h"

namespace quorra {

OversamplingValues g_oversampling;

int32_t OversamplingMaximum(int32_t count, float rate, int32_t baseCount)
{
  // Written as not greater than zero, the test also catches a NaN rate. With count 100, rate 2 and
  // base count 50 the result is 1000000 / 200 / 50 = 100; the cap keeps the cast within 32 bits.
  const double divisor = static_cast<double>(count) * rate * baseCount;
  if (!(divisor > 0.0)) return 1;
  const double m = std::trunc(1000000.0 / (static_cast<double>(count) * rate) / baseCount);
  return m < 1.0 ? 1 : static_cast<int32_t>(std::min(m, 2147483647.0));
}

int32_t OversamplingButtonFactor(int index, int32_t maximum)
{
  return index >= 0 && index < 6 ? kOversamplingFactors[index] : maximum;
}

std::vector<OversamplingMark> OversamplingMarks(int n, int left, int bottom, int width, int height)
{
  std::vector<OversamplingMark> marks;
  for (int i = 1; i <= n; ++i)
    marks.push_back({left + 40 + i * (width - 40) / (n + 1), bottom - 40 - i * std::abs(height - 40) / (n + 1)});
  return marks;
}

namespace {

// The button that shows a factor: the maximum's own button when the factor is the maximum, so that
// a choice cut down to the maximum reads as such.
int CheckedButton(int32_t factor, int32_t maximum)
{
  // Tested first, so with maximum 8 a factor of 8 checks button 6, not button 3. A factor left
  // from an earlier maximum, say 5 under a maximum of 20, matches no button and gives -1.
  if (factor == maximum) return 6;
  for (int i = 0; i < 6; ++i)
    if (kOversamplingFactors[i] == factor) return i;
  return -1;
}

}  // namespace

OversamplingView RecomputeOversampling(OversamplingValues& v)
{
  const int32_t maximum = OversamplingMaximum(v.count, v.rate, v.baseCount);
  v.maximumChanged = maximum != v.maximum;
  v.maximum = maximum;
  // The cut is stored, so a factor lowered here stays low when the maximum rises again.
  v.inputFactor = std::min(v.inputFactor, maximum);
  v.outputFactor = std::min(v.outputFactor, maximum);

  OversamplingView view{};
  for (int row = 0; row < 2; ++row)
    for (int i = 0; i < kOversamplingButtons; ++i)
      view.enabled[row][i] = i == 0 || i == 6 || OversamplingButtonFactor(i, maximum) <= maximum;
  view.checked[0] = CheckedButton(v.inputFactor, maximum);
  view.checked[1] = CheckedButton(v.outputFactor, maximum);
  view.maximum = FormatC("%d", maximum);
  const double pointRate = static_cast<double>(v.baseCount) * maximum / (v.inputFactor + 1);
  view.pointRate = FormatC("%.7g", pointRate);
  view.baseCount = FormatC("%d", v.baseCount);
  view.twiceCount = FormatC("%d", 2 * v.count);
  view.locked = v.scanning != 0;
  return view;
}

bool ChooseOversampling(OversamplingValues& v, int id)
{
  if (v.scanning) return false;
  if (id >= kInputFirstButton && id < kInputFirstButton + kOversamplingButtons) {
    v.inputFactor = OversamplingButtonFactor(id - kInputFirstButton, v.maximum);
    return true;
  }
  if (id >= kOutputFirstButton && id < kOutputFirstButton + kOversamplingButtons) {
    v.outputFactor = OversamplingButtonFactor(id - kOutputFirstButton, v.maximum);
    return true;
  }
  return false;
}

}  // namespace quorra
