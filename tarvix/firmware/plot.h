// Spectroscopy of the simulated controller: the fast plot (one output swept over a number of
// points while up to three inputs are averaged, with repeated sweeps, Z cycles, limits and custom
// segment lists) and the slow plot (two output ramps, one X/Y input pair sent point by point).
#pragma once

#include <cstdint>

#include "firmware/host_cmd.h"

namespace firmware {

constexpr int kMaxSweepPoints = 2048;
constexpr int kCustomSegments = 11;
constexpr int32_t kZOutput = 10;
// Marks a point whose data were skipped; sent as 32,767 (no value).
constexpr float kNoValue = 2139095040.0f;

struct CustomSegment {
  int32_t kind;  // 0 end of list, 1 ramp to the level, 2 ramp by the level
  float level;
  int32_t duration;  // µs
  int32_t points;
  int32_t triggerCondition;  // 1 segment end, 2 upper limit, 3 lower limit, 4 slope
  int32_t triggerAction;
};

struct FastPlotParametersRecord {
  int32_t mainInput;
  int32_t output;
  int32_t aux1Input, aux1Enabled;
  int32_t aux2Input, aux2Enabled;
  float upperLimitLevel;
  int32_t upperLimitRelative;
  float upperLimit;
  int32_t upperLimitArmed, upperLimitEnabled;
  float lowerLimitLevel;
  int32_t lowerLimitRelative;
  float lowerLimit;
  int32_t lowerLimitArmed, lowerLimitEnabled;
  int32_t lowerLimitWait, upperLimitWait;
  int32_t sweepIndex;
  int32_t averaging;
  int32_t sweepsPerPoint;
  int32_t points;
  float start, end;
  int32_t zCycles;
  float zStep;
  int32_t settleTime;
  float oversamples, oversamplesRecip;
  float delta;
  CustomSegment segments[kCustomSegments];
  int32_t customEnabled;
  int32_t segmentIndex;
  float slopeThreshold;
  int32_t sweepMode;
  int32_t restore;
};

extern FastPlotParametersRecord gFastPlotParameters;
extern int32_t gFastPlotMode;
extern int32_t gFastPlotActive;
extern float gFastPlotPreviousDACValue;
extern float gFastPlotZBias;
extern int32_t FastPlotSweepAveragingCounter;
extern int32_t FastPlotZCycleCounter;
extern float gFastPlotBuffer[kMaxSweepPoints];
extern float gFastPlotAux1Buffer[kMaxSweepPoints];
extern float gFastPlotAux2Buffer[kMaxSweepPoints];
extern int16_t gFastPlotShortBuffer[kMaxSweepPoints];

extern int32_t gSlowPlotOutput1, gSlowPlotOutput2;
extern float gSlowPlotOutput1Start, gSlowPlotOutput1End, gSlowPlotOutput2Start, gSlowPlotOutput2End;
extern float gSlowPlotOutput1Delta, gSlowPlotOutput2Delta;
extern int32_t gSlowPlotInputX, gSlowPlotInputY;
extern int32_t gSlowPlotBuffer;
extern int32_t gSlowPlotSamples;
extern int32_t gSlowPlotOversamples;
extern int32_t gSlowPlotCounter;
extern int32_t gSlowPlotPoint;

int32_t CalculateOutputOversamples(int32_t points, int32_t durationMicroseconds);
float CalculateOutputDelta(float change, int32_t points, float oversamples);

void HandleFastPlot(const Command& command);
void HandleCustomPlotParameter(const Command& command);
void HandleCustomPlotSegment(const Command& command);
void HandleSlowPlot(const Command& command);
void SetupSPS(int32_t noHold);
// A sweep at a scan point: the last defined sweep, sent with this index.
void StartSweepAtPoint(int32_t sweepIndex);
void ClearFastPlotZCycles();
void DisableFastPlot();
void DisableSlowPlot();
bool FastPlotActive();
int32_t FastPlotPoints();
int32_t SlowPlotXInput();
int32_t SlowPlotYInput();
void DoFastPlotSlice();
void DoSlowPlotSlice();

// The spectroscopy start-up values, set at every start of the main loop.
void InitSpectroscopy();
void ResetSlowPlot();

}  // namespace firmware
