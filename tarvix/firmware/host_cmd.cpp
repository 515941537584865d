/*
 * Executes the host's commands once hardware.cpp has assembled them. CommandLength tells the
 * assembler how many words to collect, and HandleCommand passes the finished command to a handler
 * here or in the approach, scan, plot or servo module. Output levels pass through SetOutputDAC,
 * which calibrates them, remembers the uncalibrated level and writes the converter; changes,
 * ramps, pulses and suspend all build on it. In the other direction, DoMeterSlice gathers the
 * state of the modules into one meter reply when the idle task has asked for it.
 */
#include "firmware/host_cmd.h"

#include <algorithm>
#include <cmath>

#include "firmware/approach.h"
#include "firmware/comm.h"
#include "firmware/image.h"
#include "firmware/plot.h"
#include "firmware/response.h"
#include "firmware/servo.h"
#include "tarvix.h"

namespace firmware {

std::atomic<int32_t> gMode{'S'};
int32_t HVenabled = 0;
// Non-zero makes ChangeOutputDAC ramp; direct SetOutputDAC calls, such as those for pulses and
// suspend, ignore it.
int32_t gRampDAC = 0;
DACCalibration gDACCalibration[kDACIds];
// Levels before calibration, so a value read back can be set again without applying gain and
// offset twice.
float gCurrentDACValue[12];
int32_t gDigitalLines[2];

namespace {

// The pulse command's record for the second processor.
struct PulseRecord {
  int32_t command = 9;
  float dac1Value = 0;
  float pulseLevel = 0;
  float zPulseLevel = 0;
  int32_t duration = 0;
  int32_t zPulse = 0;
  int32_t last = 0;
};
// Kept between commands because SetOutputDAC maintains dac1Value, the calibrated and clipped DAC 1
// level, which HandlePulse sends along without setting it.
PulseRecord gPulse;

// Converter driven by each DAC id; -1 where the simulation has none.
constexpr int kDACConverter[kDACIds] = {-1, 9, 8, 11, 10, 12, 13, -1, -1, -1, -1};

// Input id -> input slot for ids 1 to 16.
constexpr int kInputSlotOfId[17] = {kNoInputSlot, 5, 2, 8, 11, 14, 17, 10, 13, 16, 19, 9, 12, 15, 18, 3, 6};

// The longest ramp the host can ask for runs from one end of the converter to the other; a longer
// one (a level far outside the range) is cut there and then set directly.
constexpr int kMaxRampSteps = 25001;

// Transmission is enabled before the hardware info is sent, since TXActive gates replies; gActive
// follows after that call.
void HandleActivate()
{
  gTransmitEnabled = true;
  SendHardwareInfo(40.0f, Corvan2Present(), AuxPresent());
  gActive = true;
}

// Transmission closes first, so a HostLog call made during the shutdown returns -4 and queues
// nothing.
void HandleSuspend()
{
  gTransmitEnabled = false;
  gActive = false;
  Suspend();
}

// The level arrives as a fraction of full scale: 0.5 becomes 4194303.5. A negative DAC number
// turns into a huge unsigned one and fails the later range checks.
void HandleChangeDAC(const Command& c)
{
  ChangeOutputDAC(static_cast<unsigned>(c[1]), NormalToDAC(WordToFloat(c[2])));
}

// DAC 0 and 1 pulses are handed to the second processor, with a Z pulse marked only for 1. Higher
// numbers are pulsed here by setting the level, waiting and restoring the old one; beyond 6,
// SetOutputDAC ignores both writes.
void HandlePulse(const Command& c)
{
  const float amplitude = WordToFloat(c[1]);
  const int32_t duration = c[2];
  const float level = WordToFloat(c[3]);
  const int32_t dac = c[4];
  if (dac == 0 || dac == 1) {
    gPulse.command = 9;
    // The level bypasses SetOutputDAC, so the DAC 1 calibration has to be applied here.
    gPulse.pulseLevel = NormalToDAC(amplitude) * gDACCalibration[1].gain + gDACCalibration[1].offset;
    gPulse.zPulseLevel = ZVoltsToDAC(-ServoSense() * level);
    gPulse.duration = duration;
    gPulse.zPulse = dac == 1;
    gPulse.last = c[5];
    SlaveCommand slave{};
    slave[0] = gPulse.command;
    slave[2] = FloatToWord(gPulse.dac1Value);
    slave[3] = FloatToWord(gPulse.pulseLevel);
    slave[4] = FloatToWord(gPulse.zPulseLevel);
    slave[5] = gPulse.duration;
    slave[6] = gPulse.zPulse;
    slave[7] = gPulse.last;
    SendCommandToSlave(slave);
    return;
  }
  if (dac < 2) return;
  const float previous = CurrentDACValue(dac);
  SetOutputDAC(static_cast<unsigned>(dac), NormalToDAC(amplitude));
  // Converts microseconds to passes with a minimum of one: 100 gives 5, while 10 gives 0.5,
  // truncates to 0 and is raised to 1.
  WaitForNewInputs(std::max(1, TruncToInt(duration * 0.05)));
  SetOutputDAC(static_cast<unsigned>(dac), previous);
}

void HandleDigital(const Command& c)
{
  const int32_t line = c[1];
  if (line == 1 || line == 2) {
    SetDigitalLine(line, c[2]);
  } else if (line >= 3 && line <= 5) {
    WriteToMicroscope(static_cast<uint32_t>(line), static_cast<uint32_t>(c[2]));
  }
}

// Stores the offset in DAC units and the gain as sent. The output itself does not move until the
// next SetOutputDAC for this DAC.
void HandleCalibrateDAC(const Command& c)
{
  const int32_t dac = c[1];
  if (dac < 0 || dac >= kDACIds) return;
  gDACCalibration[dac].offset = NormalToDAC(WordToFloat(c[2]));
  gDACCalibration[dac].gain = WordToFloat(c[3]);
}

void HandleCalibrateADC(const Command& c)
{
  const int slot = ConvertChannel(c[1]);
  if (slot >= 8 && slot <= 19) {
    // The pairs follow the 20 slots: slot 8 uses elements 20 and 21, slot 19 uses 42 and 43. The
    // gain is stored first although the command carries the offset first.
    float* pair = &gCalibratedInputs[kInputSlots + 2 * (slot - 8)];
    pair[0] = WordToFloat(c[3]);
    pair[1] = NormalToADC(WordToFloat(c[2]));
  } else if (slot >= 2 && slot <= 7) {
    SlaveCommand slave{};
    slave[0] = 1793;
    slave[2] = c[2];
    slave[3] = c[3];
    SendCommandToSlave(slave);
  }
}

// Switching off stops servo, scan output and approach before the flag drops. On and off both end
// with the command to the second processor; any other value returns before it and changes nothing.
void HandleHighVoltage(const Command& c)
{
  if (c[1] == 1) {
    HVenabled = 1;
  } else if (c[1] == 0) {
    DisableServo();
    TurnOffScan();
    // The coarse motors stop with the high voltage; the scan itself goes on, with X and Y held.
    StopApproach();
    HVenabled = 0;
  } else {
    return;
  }
  SlaveCommand zeroZ{};
  zeroZ[0] = 16;
  SendCommandToSlave(zeroZ);
}

void HandleTest(const Command& c)
{
  if (c[1] == 0) {
    RestoreTipPosition();
    RefreshServoOffset();
  } else if (c[1] == 1 || c[1] == 3) {
    SlaveCommand test{};
    test[0] = 21;
    test[2] = c[1];
    SendCommandToSlave(test);
  }
}

void HandleBufferParameters1(const Command& c)
{
  ServoBufferParameters(c);
  ScanBufferParameters(c);
}

void HandleBufferParameters2(const Command& c)
{
  gMode.store(c[1], std::memory_order_relaxed);
  // Scales 10 to the ADC full scale of 32767; 2.5 gives 8191.75 and is stored as 8191.
  SetApproachStopLevel(TruncToInt(3276.7 * WordToFloat(c[2])));
  gRampDAC = c[5];
  ScanZSlopes(WordToFloat(c[3]), WordToFloat(c[4]));
}

}  // namespace

// Lengths include the code word. They must match what the host sends, or the following words are
// taken for codes, and must not exceed the 32-word assembly buffer. A new command needs an entry
// here and in HandleCommand; 0 makes the assembler drop the word.
int32_t CommandLength(int32_t code)
{
  switch (code) {
    case ccApproach:
      return 12;
    case ccTest:
      return 2;
    case ccTipPositions:
      return 28;
    case ccScanArea:
      return 5;
    case ccTipMove:
      return 4;
    case ccHighVoltage:
      return 2;
    case ccBufferInputs:
      return 31;
    case ccBufferDirections:
      return 31;
    case ccBufferParameters1:
      return 13;
    case ccBufferParameters2:
      return 7;
    case ccCenterZ:
      return 7;
    case ccResolution:
      return 3;
    case ccCustomPlotParameter:
      return 3;
    case ccCustomPlotSegment:
      return 8;
    case ccCustomScanParameter:
      return 3;
    case ccCustomScanBuffer:
      return 3;
    case ccStandby:
      return 1;
    case ccActivate:
      return 1;
    case ccSuspend:
      return 1;
    case ccScan:
      return 2;
    case ccScanParameter:
      return 3;
    case ccScanAngle:
      return 3;
    case ccServoParameter:
      return 3;
    case ccFastPlot:
      return 19;
    case ccSlowPlot:
      return 13;
    case ccChangeDac:
      return 3;
    case ccPulse:
      return 6;
    case ccDigitalLine:
      return 3;
    case ccCalibrateOutput:
      return 4;
    case ccCalibrateInput:
      return 4;
    default:
      return 0;
  }
}

void HandleCommand(Command command)
{
  const Command& c = command;
  switch (c[0]) {
    case ccApproach:
      HandleApproach(c);
      break;
    case ccTest:
      HandleTest(c);
      break;
    case ccTipPositions:
      HandleTipPositions(c);
      break;
    case ccScanArea:
      HandleScanArea(c);
      break;
    case ccTipMove:
      HandleTipMove(c);
      break;
    case ccHighVoltage:
      HandleHighVoltage(c);
      break;
    case ccBufferInputs:
      HandleBufferSources(c);
      break;
    case ccBufferDirections:
      HandleBufferDirections(c);
      break;
    case ccBufferParameters1:
      HandleBufferParameters1(c);
      break;
    case ccBufferParameters2:
      HandleBufferParameters2(c);
      break;
    case ccCenterZ:
      HandleCenterZ(c);
      break;
    case ccResolution:
      HandleScanResolution(c);
      break;
    case ccCustomPlotParameter:
      HandleCustomPlotParameter(c);
      break;
    case ccCustomPlotSegment:
      HandleCustomPlotSegment(c);
      break;
    case ccCustomScanParameter:
      HandleCustomScanParameter(c);
      break;
    case ccCustomScanBuffer:
      HandleCustomScanBuffer(c);
      break;
    case ccStandby:
      break;
    case ccActivate:
      HandleActivate();
      break;
    case ccSuspend:
      HandleSuspend();
      break;
    case ccScan:
      HandleScan(c);
      break;
    case ccScanParameter:
      HandleScanParameter(c);
      break;
    case ccScanAngle:
      HandleScanAngle(c);
      break;
    case ccServoParameter:
      HandleServoParameter(c);
      break;
    case ccFastPlot:
      HandleFastPlot(c);
      break;
    case ccSlowPlot:
      HandleSlowPlot(c);
      break;
    case ccChangeDac:
      HandleChangeDAC(c);
      break;
    case ccPulse:
      HandlePulse(c);
      break;
    case ccDigitalLine:
      HandleDigital(c);
      break;
    case ccCalibrateOutput:
      HandleCalibrateDAC(c);
      break;
    case ccCalibrateInput:
      HandleCalibrateADC(c);
      break;
    default:
      break;
  }
}

// With gain 1.5 and offset 1000, a value of 100000 sends 151000 to the converter, while 100000 is
// remembered as the current level. A bad DAC number or a non-finite value leaves the output as it
// was.
void SetOutputDAC(unsigned dac, float value)
{
  if (dac < 1 || dac > 6 || !std::isfinite(value)) return;
  float calibrated = value * gDACCalibration[dac].gain + gDACCalibration[dac].offset;
  if (dac == 1) {
    calibrated = ClipDAC(calibrated);
    gPulse.dac1Value = calibrated;
  }
  gCurrentDACValue[dac] = value;
  WriteOutputConverter(static_cast<unsigned>(kDACConverter[dac]), calibrated);
}

void ChangeOutputDAC(unsigned dac, float value)
{
  // A ramp toward a non-finite level would never end, and the level could not be output anyway.
  if (!std::isfinite(value)) return;
  if (gRampDAC != 0 && dac >= 1 && dac <= 6) {
    const double target = value;
    double level = gCurrentDACValue[dac];
    const double step = target >= level ? kRampStep : -kRampStep;
    // Stops once the rest is at most one step, and the call after the loop sets the exact target.
    // A distance of 2.5 steps is output at 1, 2 and then 2.5 steps. The whole ramp runs within
    // this call.
    for (int steps = 0; std::fabs(target - level) > kRampStep && steps < kMaxRampSteps; ++steps) {
      level += step;
      SetOutputDAC(dac, static_cast<float>(level));
    }
  }
  SetOutputDAC(dac, value);
}

float CurrentDACValue(int32_t dac)
{
  return dac >= 0 && dac < 12 ? gCurrentDACValue[dac] : 0.0f;
}

int32_t GetMode()
{
  return gMode.load(std::memory_order_relaxed);
}

// Ids outside 1 to 16 give kNoInputSlot, which InputSlot reads as 0. Id 5, for example, gives slot
// 14, where the loopback delivers DAC 1.
int ConvertChannel(int32_t inputId)
{
  return inputId >= 1 && inputId <= 16 ? kInputSlotOfId[inputId] : kNoInputSlot;
}

void SetDigitalLine(int32_t line, int32_t value)
{
  if (line < 1 || line > 2) return;
  int32_t& state = gDigitalLines[line - 1];
  if (value == 0 || value == 1) {
    state = value;
  } else if (value == 2) {
    state = state ? 0 : 1;
  } else {
    return;
  }
  WriteTTLDevice(static_cast<uint32_t>(gDigitalLines[0] | (gDigitalLines[1] << 1)));
}

// The modules are stopped before the outputs are zeroed, so that zero is the last level set. The
// zero is applied without a ramp and before calibration, so a converter settles at its calibration
// offset.
void Suspend()
{
  DisableServo();
  DisableScan();
  StopApproach();
  DisableFastPlot();
  DisableSlowPlot();
  DisableMeter();
  TurnOffScan();
  for (unsigned dac = 1; dac <= 6; ++dac) SetOutputDAC(dac, 0.0f);
}

// Discards only the pending request; the idle task raises a new one when the scope index next
// wraps.
void DisableMeter()
{
  gMeterRequest = false;
}

void DoMeterSlice()
{
  // When the ring lacks room the request stays set, so a later call tries again.
  if (!gMeterRequest || TXQueueFree() <= 111) return;
  int32_t meter[27];
  auto in = [](int slot) { return TruncToInt(InputSlot(slot)); };
  meter[0] = in(2);
  // With high voltage off the word is fixed at 32767. With it on, slot 5 is shifted up by that
  // amount: -32767 reports 0 and 0 reports 32767.
  meter[1] = HVenabled == 0 ? 32767 : TruncToInt(InputSlot(5) + 32767.0f);
  constexpr int kMeterSlots[12] = {8, 14, 11, 17, 10, 13, 16, 19, 9, 12, 15, 18};
  for (int i = 0; i < 12; ++i) meter[2 + i] = in(kMeterSlots[i]);
  meter[14] = SlowPlotXInput();
  meter[15] = SlowPlotYInput();
  meter[16] = FloatToWord(ApproachCoursePosition());
  meter[17] = TopographyOffsetChanged();
  meter[18] = ImageVScanDirection();
  meter[19] = ServoActive();
  meter[20] = ReportAndFixApproachState();
  meter[21] = FloatToWord(ReportAmplitudeSetpointChange());
  meter[22] = FloatToWord(MaximumZVoltage() - GetTopographyOffset());
  meter[23] = CurrentTipYPositionIgnoringHold();
  meter[24] = CurrentTipXPosition();
  meter[25] = CurrentTipYPosition();
  meter[26] = in(0);
  SendMeter(meter);
  gMeterRequest = false;
}

// Changes only the stored calibration and the high-voltage flag; converters keep their levels
// until they are next set.
void InitDACCalibration()
{
  for (auto& calibration : gDACCalibration) calibration = {0.0f, 1.0f};
  HVenabled = 0;
}

// Clears the remembered levels without writing the converters; ResetHardware zeroes those, so the
// two resets belong together.
void ResetHostCmd()
{
  gMode.store('S');
  gRampDAC = 0;
  InitDACCalibration();
  std::fill(std::begin(gCurrentDACValue), std::end(gCurrentDACValue), 0.0f);
  gDigitalLines[0] = gDigitalLines[1] = 0;
  gPulse = PulseRecord{};
}

}  // namespace firmware
