/*
 * Turns modes, gains and stored settings into titles, scale entries, gauge limits and output
 * values. A vertical index holds only for the list it was looked up in, because the same entry
 * sits at different places in the different lists. No function here reads or changes g_auxOutputs,
 * so callers pass volts in and store results themselves.
 */
#include "control/monitor_logic.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "control/controller_state.h"
#include "data/buffer_record.h"

namespace quorra {

MonitorTitles SignalMonitorTitles(char opMode, char subMode)
{
  if (opMode != 'A') return {"Tunnel Signal Monitor", "Itunnel"};
  if (subMode == 'M' || subMode == 'A') return {"Amplitude  Monitor", "Amplitude"};
  return {"Deflection Signal Monitor", "Deflection"};
}

std::vector<const char*> VerticalScaleList(bool stmCurrent, float c)
{
  if (!stmCurrent) return {".005", ".01", ".02", ".05", ".1", ".2", ".5", "1", "2"};
  static const char* const kCurrent[] = {"5e-6", "1e-5", "5e-5", ".001", ".005", ".01", ".05", ".1",  ".2",
                                         ".5",   "1",    "2",    "5",    "10",   "20",  "50",  "100", "200"};
  // A window of consecutive entries by the preamplifier's range.
  int first, last;
  // A coefficient of 10 selects entries 5 to 14, ".01" to "20".
  if (c >= 99.0f)
    first = 8, last = 17;
  else if (c >= 9.0f)
    first = 5, last = 14;
  else if (c > 0.9f)
    first = 2, last = 11;
  else
    first = 0, last = 8;
  return {kCurrent + first, kCurrent + last + 1};
}

int VerticalScaleIndex(const std::vector<const char*>& list, float scopeMult)
{
  for (size_t i = 0; i < list.size(); ++i)
    if (std::fabs(std::atof(list[i]) - scopeMult) < 0.0001) return static_cast<int>(i);
  // Entry 6 exists in each list built above, as the shortest has nine.
  return 6;
}

std::vector<const char*> HorizontalScaleList(int32_t controllerModel)
{
  if (controllerModel >= 200) return {"0.5", "1.0", "2.0", "5.0", "10.0"};
  return {"1.0"};
}

int HorizontalScaleIndex(int32_t scopeHrzDiv)
{
  // Only four periods are compared; the fifth entry takes whatever is left.
  for (int k = 0; k < 4; ++k)
    if (kHorizontalDivisions[k] == scopeHrzDiv) return k;
  return 4;
}

GaugeScale ZGaugeScale(bool showError, const BufferRecord& current)
{
  if (showError) return {-10.0, 10.0, 2.5, "Verr[V]", 2};
  const double upper = 2.0 * current.calibration.values[11];  // Parameter_11
  return {-upper, upper, upper / 4.0, "Vz [V]", 1};
}

GaugeScale InputGaugeScale(bool afm, const BufferRecord& current)
{
  const double gain = InputStageGain(current.Prog_inp_gain);
  if (afm) {
    // A gain of 1 gives -10 to 10 with ticks of 2.5, a gain of 10 gives -1 to 1 with ticks of 0.2.
    const double r = 10.0 / gain;
    return {-r, r, r == 10.0 ? r / 4.0 : r / 5.0, "Input[V]", 2};
  }
  const double r = current.calibration.values[kCalConversion] * 10.0 / gain;
  // Decimals shrink as the range grows: a conversion of 10 at gain 1 gives 100 nA and precision 2.
  const int16_t precision = r >= 1000.0 ? 1 : r >= 100.0 ? 2 : r >= 10.0 ? 3 : 4;
  return {-r, r, r / 4.0, "Tunnel[nA]", precision};
}

float g_auxOutputs[2] = {0.0f, 0.0f};

float ClampAuxVolts(float volts)
{
  return std::clamp(volts, -10.0f, 10.0f);
}
float AuxDacValue(float volts)
{
  return volts * 52428.7f;
}
int AuxSliderPosition(float volts)
{
  // Expects volts already limited: -10 gives 0, 0 gives 500, 10 gives 1000. The cast drops
  // fractions of a 0.02 V step.
  return static_cast<int>((volts + 10.0f) * 50.0f);
}
float AuxVoltsOfSlider(int position)
{
  return position * 0.02f - 10.0f;
}

}  // namespace quorra
