#pragma once
// What the signal monitor and the auxiliary input/output window show, worked out from the settings
// and the buffer records without any window: the scale lists and their choice, the gauges' ranges,
// the titles by microscope mode, and the auxiliary outputs' value conversions.
#include <cstdint>
#include <string>
#include <vector>

namespace quorra {

struct BufferRecord;

// Title of the window and caption of the first trace channel by the mode of buffer 0.
struct MonitorTitles {
  const char* title;
  const char* channel;
};
MonitorTitles SignalMonitorTitles(char opMode, char subMode);

// The vertical scale list: nA per division for an STM buffer tracing channel '1', chosen by its
// preamplifier's conversion coefficient; V per division otherwise.
std::vector<const char*> VerticalScaleList(bool stmCurrent, float conversCoeff);
// The entry whose number lies within 0.0001 of `scopeMult`, else entry 6.
int VerticalScaleIndex(const std::vector<const char*>& list, float scopeMult);

// The time-per-division list: five entries from controller model 200 on, else "1.0" alone. Entry
// k stands for the trace sample period kHorizontalDivisions[k] (units of 0.1 ms).
std::vector<const char*> HorizontalScaleList(int32_t controllerModel);
inline constexpr int32_t kHorizontalDivisions[5] = {1, 2, 4, 10, 20};
int HorizontalScaleIndex(int32_t scopeHrzDiv);

// Limits, tick spacing, caption and precision of a linear gauge.
struct GaugeScale {
  double lower, upper, tick;
  const char* caption;
  int16_t precision;
};
// The Z or error voltage gauge: "Verr" (showError) or "Vz" of the current buffer.
GaugeScale ZGaugeScale(bool showError, const BufferRecord& current);
// The input signal gauge of the current buffer (`afm` by buffer 0's mode).
GaugeScale InputGaugeScale(bool afm, const BufferRecord& current);

// The auxiliary analogue outputs (DAC outputs 10 and 11) in volts, 0 at start and never saved.
extern float g_auxOutputs[2];
// Their volts limited to -10 .. 10, the DAC value sent for them, and the slider and spin position
// of 0 .. 1000.
float ClampAuxVolts(float volts);
float AuxDacValue(float volts);
int AuxSliderPosition(float volts);
float AuxVoltsOfSlider(int position);

}  // namespace quorra
