/*
 * Encodes each host command as an array of 32-bit words, command code first, and hands it to
 * SendCommand, which returns once the worker thread has taken the words or the connection has
 * failed. Arguments are checked before anything is sent, so a refused call leaves the controller
 * untouched. A result of ceOK means the arguments were accepted, not that the controller received
 * them, because SendBuffer drops commands silently when no connection is working. The scan-busy
 * mark, the line width and the plot length are stored just before the command they belong to goes
 * out.
 */
#include "TarvixCmd.h"

#include <bit>
#include <cmath>

namespace {

// Keeps the float's bit pattern instead of converting its value: 1.0f becomes 0x3F800000, not 1.
int32_t Word(float value)
{
  return std::bit_cast<int32_t>(value);
}

// A non-finite float would reach the controller's converters as garbage.
bool Finite(float value)
{
  return std::isfinite(value);
}

}  // namespace

CTarvixCmd gTarvixCmd;

// The command goes out before reading is enabled, so the worker thread starts taking data only
// once it has handled the request.
void CTarvixCmd::Activate()
{
  SendCommand(std::array<int32_t, 1>{ccActivate});
  SetDataEnabled(true);
}

void CTarvixCmd::Suspend()
{
  SendCommand(std::array<int32_t, 1>{ccSuspend});
  SetDataEnabled(false);
}

int32_t CTarvixCmd::ScanResolution(int32_t x, int32_t y)
{
  if (ScanBusy()) return ceBusy;
  // Stored after the busy check, so a refused call cannot change the line width of the scan still
  // running.
  scanLinePixels.store(x);
  SendCommand(std::array<int32_t, 3>{ccResolution, x, y});
  return ceOK;
}

// Start and continue set the busy mark, stop clears it, and prepare only requires that it is
// clear. Keep-state passes the command on without looking at the mark.
int32_t CTarvixCmd::Scan(TScanCommand scan)
{
  switch (scan) {
    case scKeepState:
      break;
    case scStop:
      SetScanBusy(false);
      break;
    case scStart:
    case scContinue:
      if (ScanBusy()) return ceBusy;
      SetScanBusy(true);
      break;
    case scPrepare:
      if (ScanBusy()) return ceBusy;
      break;
    default:
      return ceBadValue;
  }
  SendCommand(std::array<int32_t, 2>{ccScan, scan});
  return ceOK;
}

// The id decides both the check and the scaling. Range tests are written as a negated "in range"
// so that NaN, for which every comparison is false, is refused too.
int32_t CTarvixCmd::ScanParameter(int32_t id, float value)
{
  float sent = value;
  if (id == 0) {
    if (!(value > 0.0f) || !Finite(value)) return ceRange;
  } else if (id == 1 || id == 2) {
    if (ScanBusy()) return ceBusy;
    if (!(value >= 0.0f && value <= 10.0f)) return ceRange;
    // Percent becomes a fraction: 5 is sent as 0.05, and the upper limit of 10 as 0.1.
    sent = static_cast<float>(value * 0.01);
  } else if (id >= 5 && id <= 12) {
    if (!Finite(value)) return ceRange;
  } else {
    return ceBadValue;
  }
  SendCommand(std::array<int32_t, 3>{ccScanParameter, id, Word(sent)});
  return ceOK;
}

// Only id 24 keeps its number; the other accepted ids are switches, so 7 or -1 is sent as 1.
int32_t CTarvixCmd::ScanParameter(int32_t id, int32_t value)
{
  int32_t sent;
  if (id == 24) {
    sent = value;
  } else if (id == 20 || id == 21 || id == 22 || id == 23 || id == 25) {
    sent = value != 0 ? 1 : 0;
  } else {
    return ceBadValue;
  }
  SendCommand(std::array<int32_t, 3>{ccScanParameter, id, sent});
  return ceOK;
}

// Sends the sine first and then the cosine, so 90 degrees goes out as about 1 and 0.
int32_t CTarvixCmd::ScanAngle(float degrees)
{
  if (!Finite(degrees)) return ceRange;
  const double angle = degrees * 0.017453292;
  SendCommand(std::array<int32_t, 3>{ccScanAngle, Word(static_cast<float>(std::sin(angle))),
                                     Word(static_cast<float>(std::cos(angle)))});
  return ceOK;
}

int32_t CTarvixCmd::ServoParameter(int32_t id, float value)
{
  if (id == 2 || id == 3) {
    if (!(value >= 0.0f && value <= 1.0f)) return ceRange;
  } else if (id == 0 || id == 1 || id == 5 || id == 6 || (id >= 8 && id <= 11)) {
    if (!Finite(value)) return ceRange;
  } else {
    return ceBadValue;
  }
  SendCommand(std::array<int32_t, 3>{ccServoParameter, id, Word(value)});
  return ceOK;
}

int32_t CTarvixCmd::ServoParameter(int32_t id, int32_t value)
{
  int32_t sent;
  switch (id) {
    case 20:
    case 22:
    case 25:
    case 26:
      sent = value != 0 ? 1 : 0;
      break;
    case 21:
      // This id acts as a trigger: 1 is sent whatever the caller passes, even 0.
      sent = 1;
      break;
    case 30:
      // The gain range as an index: 1, 2, 4, 8, 16 and more give 0 to 4.
      sent = value > 15 ? 4 : value > 7 ? 3 : value > 3 ? 2 : value >= 2 ? 1 : 0;
      break;
    default:
      return ceBadValue;
  }
  SendCommand(std::array<int32_t, 3>{ccServoParameter, id, sent});
  return ceOK;
}

// The value is a fraction of full scale, so callers convert volts or DAC counts before they get
// here.
int32_t CTarvixCmd::ChangeDAC(int32_t dac, float value)
{
  if (dac < 0 || dac > kMaxDacId) return ceNotOpen;
  if (!(value >= -1.0f && value <= 1.0f)) return ceRange;
  SendCommand(std::array<int32_t, 3>{ccChangeDac, dac, Word(value)});
  return ceOK;
}

int32_t CTarvixCmd::Pulse(int32_t dac, float amplitude, int32_t duration, float level)
{
  if (dac < 0 || dac > kMaxDacId) return ceNotOpen;
  if (!(amplitude >= -1.0f && amplitude <= 1.0f) || !Finite(level)) return ceRange;
  // The last word tells whether a level applies, so a level of exactly 0 means the same as none.
  SendCommand(std::array<int32_t, 6>{ccPulse, Word(amplitude), duration, Word(level), dac, level != 0.0f ? 1 : 0});
  return ceOK;
}

int32_t CTarvixCmd::ChangeDigital(int32_t line, int32_t value)
{
  if (line < 0 || line > kMaxDigitalId) return ceNotOpen;
  SendCommand(std::array<int32_t, 3>{ccDigitalLine, line, value});
  return ceOK;
}

int32_t CTarvixCmd::CalibrateDAC(int32_t dac, float offset, float gain)
{
  if (dac < 0 || dac > kMaxDacId) return ceNotOpen;
  if (!Finite(offset) || !Finite(gain)) return ceRange;
  SendCommand(std::array<int32_t, 4>{ccCalibrateOutput, dac, Word(offset), Word(gain)});
  return ceOK;
}

int32_t CTarvixCmd::CalibrateADC(int32_t input, float offset, float gain)
{
  if (input < 0 || input > kMaxInputId) return ceNotOpen;
  if (!Finite(offset) || !Finite(gain)) return ceRange;
  SendCommand(std::array<int32_t, 4>{ccCalibrateInput, input, Word(offset), Word(gain)});
  return ceOK;
}

int32_t CTarvixCmd::FastPlot(TFastPlotCmd plot)
{
  // Start, end and the sweep time are floats.
  for (const int index : {6, 7, 16}) {
    if (!Finite(std::bit_cast<float>(plot[static_cast<size_t>(index)]))) return ceRange;
  }
  // The plot is a by-value copy, so the code overwrites word 0 here without touching the caller's
  // array.
  plot[0] = ccFastPlot;
  fastPlotPoints.store(plot[18]);
  SendCommand(plot);
  return ceOK;
}

// The check follows the narrowing because a finite double such as 1e300 no longer fits a float and
// has to be refused.
int32_t CTarvixCmd::SendIdValue(int32_t code, int32_t id, double value)
{
  const float sent = static_cast<float>(value);
  if (!Finite(sent)) return ceRange;
  return SendIdValue(code, id, Word(sent));
}

int32_t CTarvixCmd::SendIdValue(int32_t code, int32_t id, int32_t value)
{
  SendCommand(std::array<int32_t, 3>{code, id, value});
  return ceOK;
}

int32_t CTarvixCmd::SetCustomPlotParameter(int32_t id, double value)
{
  return SendIdValue(ccCustomPlotParameter, id, value);
}

int32_t CTarvixCmd::SetCustomPlotParameter(int32_t id, bool value)
{
  // Going through the integer overload sends true as the word 1 rather than as the bits of 1.0f.
  return SendIdValue(ccCustomPlotParameter, id, int32_t{value ? 1 : 0});
}

int32_t CTarvixCmd::SetCustomPlotSegment(const TCustomPlotSegment& segment, int32_t index)
{
  if (!Finite(segment.level) || !Finite(segment.duration)) return ceRange;
  SendCommand(std::array<int32_t, 8>{ccCustomPlotSegment, index, segment.kind, Word(segment.level),
                                     Word(segment.duration), segment.word3, segment.word4, segment.word5});
  return ceOK;
}

int32_t CTarvixCmd::SetCustomScanParameter(int32_t id, double value)
{
  return SendIdValue(ccCustomScanParameter, id, value);
}

int32_t CTarvixCmd::SetCustomScanParameter(int32_t id, int32_t value)
{
  return SendIdValue(ccCustomScanParameter, id, value);
}

int32_t CTarvixCmd::SetCustomScanParameter(int32_t id, bool value)
{
  return SendIdValue(ccCustomScanParameter, id, int32_t{value ? 1 : 0});
}

int32_t CTarvixCmd::SetCustomScanBuffer(int32_t slot, bool pass)
{
  return SendIdValue(ccCustomScanBuffer, slot, int32_t{pass ? 1 : 0});
}
