/*
 * Turns Z levels in volts or normalised units into DAC units, writes them to the converters and
 * passes loop settings to the second processor as slave commands. HandleServoParameter and
 * HandleCenterZ pick the action from the command words. The voltage scale, servo range, sign,
 * offset and last set level are shared globals, so a change of range or offset affects later
 * limits and readings. While gLockServoSettings is non-zero, range and offset stay as they are.
 */
#include "firmware/servo.h"

#include <algorithm>
#include <cmath>

#include "firmware/approach.h"
#include "firmware/comm.h"
#include "firmware/plot.h"

namespace firmware {

namespace {

// The Z settings the controller starts with: held from the moment the library is loaded, and
// restored by ResetServo.
constexpr float kStartMaximumZVoltage = 210.0f;
// 8388607 is the top of a signed 24-bit value, so 210 V gives about 39,946 DAC units per volt.
constexpr float kStartZDACperVolt = 8388607.0f / kStartMaximumZVoltage;
constexpr float kStartServoRange = 100.0f;
constexpr float kStartServoSense = 1.0f;

}  // namespace

float gMaximumZVoltage = kStartMaximumZVoltage;
float gZDACperVolt = kStartZDACperVolt;
float gZDACperVoltRecip = 1.0f / kStartZDACperVolt;
float gServoRange = kStartServoRange;
float gServoSense = kStartServoSense;
float gTopographyOffset = 0.0f;
int32_t gTopographyOffsetChanged = 0;
// Last level set on the Z or the modulation output, in DAC units and without the topography
// offset.
float gModulationDAC = 0.0f;
int32_t gServoActive = 0;
int32_t gServoOnZSensor = 0;
int32_t gLockServoSettings = 0;

namespace {

constexpr unsigned kZConverter = 1;
constexpr unsigned kModulationConverter = 2;

int32_t SlaveCommandWithValue(int32_t code, int32_t value)
{
  SlaveCommand command{};
  command[0] = code;
  command[2] = value;
  return SendCommandToSlave(command);
}

void SetMaximumZVoltage(float volts)
{
  gMaximumZVoltage = volts;
  gZDACperVolt = 8388607.0f / volts;
  gZDACperVoltRecip = 1.0f / gZDACperVolt;
}

// In mode 'S' the sign is dropped, so averages and threshold tests see the magnitude.
float ServoInputRead()
{
  const float s = InputSlot(2);
  return GetMode() == 'S' ? std::fabs(s) : s;
}

}  // namespace

float ZVoltsToDAC(float volts)
{
  return gZDACperVolt * volts;
}
float VoltsToDAC(float volts)
{
  return 8388607.0f * volts / 10.0f;
}
float DACToVolts(float dac)
{
  return dac / 8388607.0f * 10.0f;
}
float DAC16ToDAC(float value)
{
  // The factor is just under 256 so that 32768 lands on 8388607, not one above the 24-bit top.
  return ClipDAC(255.99997f * value);
}
float DAC20ToDAC(float value)
{
  return ClipDAC(15.999998f * value);
}

void SetServoDirect(float normal)
{
  gModulationDAC = NormalToDAC(normal);
  WriteOutputConverter(kZConverter, gModulationDAC);
}

void SetServoDirectHV(float volts)
{
  gModulationDAC = volts * gZDACperVolt;
  WriteOutputConverter(kZConverter, gModulationDAC);
}

void SetModulationDAC(float dac)
{
  gModulationDAC = dac;
  // The offset is added only on the way out; the stored level stays free of it, and GetModulation
  // returns the modulation alone.
  WriteOutputConverter(kModulationConverter, gZDACperVolt * gTopographyOffset + gModulationDAC);
}

void SetModulation(float normal)
{
  SetModulationDAC(NormalToDAC(normal));
}
void SetModulationHV(float volts)
{
  SetModulationDAC(volts * gZDACperVolt);
}
void SetZSensorSetpoint(float normal)
{
  WriteOutputConverter(kModulationConverter, 32767.0f * normal);
}

float GetModulation()
{
  return gModulationDAC * gZDACperVoltRecip;
}

// The last factor is 1/65534, so a reading of 32767 stands for half the servo range: with range
// 100 V, sense 1 and no modulation the result is -50 V.
float GetZVolts()
{
  return static_cast<float>(gModulationDAC * gZDACperVoltRecip -
                            InputSlot(5) * gServoRange * gServoSense * 1.5259254737998596e-5);
}

float GetCurrentZ()
{
  return GetZVolts() / gMaximumZVoltage;
}

float SampleServoInput()
{
  float sum = 0;
  for (int i = 0; i < 100; ++i) sum += ServoInputRead();
  return sum / 100.0f;
}

float SampleServoTopography()
{
  float sum = 0;
  for (int i = 0; i < 10; ++i) sum += InputSlot(5);
  return sum / 10.0f;
}

// The range is a whole number of steps, 1 to 4095, of twice the maximum voltage over 4095. At 210
// V maximum, a request of 0 still gives one step, about 0.103 V. The offset is sent again because
// its limits depend on the range.
void SetServoRange(float volts)
{
  if (gLockServoSettings) return;
  int32_t n = TruncToInt(4095.0f * std::fabs(volts / (2.0f * gMaximumZVoltage))) + 1;
  n = std::clamp(n, 1, 4095);
  gServoRange = static_cast<float>(n) * 2.0f * gMaximumZVoltage / 4095.0f;
  RefreshServoOffset();
}

void SendTopographyOffset(float volts)
{
  if (gLockServoSettings) return;
  // Keeps half the servo range free on both sides of the offset: 210 V maximum and 100 V range
  // allow -160 to 160 V.
  const float low = -gMaximumZVoltage + gServoRange / 2.0f;
  const float high = gMaximumZVoltage - gServoRange / 2.0f;
  gTopographyOffset = volts > high ? high : (volts < low ? low : volts);
  SlaveCommandWithValue(4, FloatToWord(ClipDAC(gZDACperVolt * gTopographyOffset)));
  gModulationDAC = 0;
  gTopographyOffsetChanged = 1;
}

void RefreshServoOffset()
{
  SendTopographyOffset(gTopographyOffset);
}

// Moves the offset by what the loop output contributes, to bring that output back towards zero: a
// mean reading of 6553.4 with range 100 V and sense 1 lowers it by 10 V. Returns 1 when the wanted
// offset reaches a limit.
int OptimizeTopographyOffset()
{
  const float wanted = gTopographyOffset - SampleServoTopography() * gServoSense * gServoRange / 65534.0f;
  const float low = -gMaximumZVoltage + gServoRange / 2.0f;
  const float high = gMaximumZVoltage - gServoRange / 2.0f;
  const int limited = wanted >= high || wanted <= low ? 1 : 0;
  SendTopographyOffset(wanted);
  return limited;
}

void HoldServo(int32_t hold)
{
  SlaveCommandWithValue(12, hold);
}
void RetractAndHoldServo()
{
  SlaveCommandWithValue(14, 0);
}
void ServoOnce()
{
  SlaveCommandWithValue(100, 0);
}

void DisableServo()
{
  HoldServo(1);
  SetServoDirect(0.0f);
}

int32_t ServoActive()
{
  return gServoActive;
}

// Reading clears the flag, so one change is reported to one caller only.
int32_t TopographyOffsetChanged()
{
  const int32_t changed = gTopographyOffsetChanged;
  gTopographyOffsetChanged = 0;
  return changed;
}

float GetTopographyOffset()
{
  return gTopographyOffset;
}
float ServoSense()
{
  return gServoSense;
}
int32_t ServoOnZSensor()
{
  return gServoOnZSensor;
}
float MaximumZVoltage()
{
  return gMaximumZVoltage;
}

void ServoBufferParameters(const Command& c)
{
  const float maximum = WordToFloat(c[7]);
  // A zero, negative or non-finite maximum would turn every Z level into a division by zero; the
  // controller keeps the scale it has.
  if (std::isfinite(maximum) && maximum > 0.0f) SetMaximumZVoltage(maximum);
  gServoSense = WordToFloat(c[9]) >= 0.0f ? 1.0f : -1.0f;
  // The sign must be set first, as it is folded into the value sent here.
  SlaveCommandWithValue(6, FloatToWord(WordToFloat(c[10]) * gServoSense));
}

void HandleServoParameter(const Command& c)
{
  const int32_t id = c[1];
  const float v = WordToFloat(c[2]);
  switch (id) {
    case 0:
      SetServoRange(v);
      break;
    case 1:
      // The value counts down from the maximum: at 210 V, a value of 210 gives offset 0.
      SendTopographyOffset(gMaximumZVoltage - v);
      break;
    case 2:
    case 3: {
      const int32_t answer = SlaveCommandWithValue(id == 2 ? 8 : 7, c[2]);
      // Other answers leave the active state unchanged.
      if (answer == 30000) gServoActive = 1;
      if (answer == 30001) gServoActive = 0;
      break;
    }
    case 5:
      SlaveCommandWithValue(5, c[2]);
      break;
    case 6:
      SetServoDirectHV(v);
      break;
    case 8:
    case 9:
      SlaveCommandWithValue(id == 8 ? 18 : 19, FloatToWord(gServoSense * v));
      break;
    case 10:
    case 11:
      SlaveCommandWithValue(id == 10 ? 20 : 23, FloatToWord(NormalToADC(v)));
      break;
    case 20:
      SlaveCommandWithValue(15, c[2]);
      break;
    case 21:
      if (!gServoOnZSensor) {
        RefreshServoOffset();
        RetractAndHoldServo();
      }
      break;
    case 22:
      HoldServo(c[2]);
      break;
    case 25:
      // The switch is refused during a fast plot, and a repeat of the current state sends nothing.
      if (FastPlotActive() || c[2] == gServoOnZSensor) break;
      gServoOnZSensor = c[2];
      if (gServoOnZSensor) SlaveCommandWithValue(22, 1);
      SlaveCommandWithValue(17, gServoOnZSensor);
      SlaveCommandWithValue(21, gServoOnZSensor);
      break;
    case 26:
      SlaveCommandWithValue(22, c[2]);
      break;
    case 30:
      // The low three bits go to bits 21-23 and bit 20 is set: 5 gives 0xB00000.
      WriteDualHardware(((static_cast<uint32_t>(c[2]) & 7u) << 21) | 0x100000u);
      break;
    default:
      break;
  }
}

void HandleCenterZ(const Command& c)
{
  if (c[2] != 7) return;
  switch (c[1]) {
    case 5:
      DisableServo();
      break;
    case 10:
      OptimizeTopographyOffset();
      break;
    case 11:
      HoldServo(1);
      SetServoDirectHV(gServoSense > 0 ? -gMaximumZVoltage : gMaximumZVoltage);
      RetractAndHoldServo();
      OptimizeTopographyOffset();
      break;
    case 12: {
      HoldServo(0);
      DelayMicroSeconds(10000);
      // Each round waits for ten successive reads at the stop level, a loop output near its
      // negative end, or 200,000 reads. Only the negative end leads to another round, from a
      // shifted offset.
      for (int round = 0; round < 300; ++round) {
        int above = 0;
        int reads = 0;
        bool railed = false;
        while (above < 10 && reads < 200000) {
          ++reads;
          if (InputSlot(5) <= -32700.0f) {
            railed = true;
            break;
          }
          above = ServoInputRead() >= static_cast<float>(ApproachStopLevel()) ? above + 1 : 0;
        }
        const bool last = reads >= 200000 || !railed;
        // The offset is recentred before the test, so the last round gets it too.
        if (OptimizeTopographyOffset() == 1 || last) break;
        DelayMicroSeconds(10000);
      }
      break;
    }
    default:
      break;
  }
}

// Restores the variables only; no converter is written and no slave command is sent.
void ResetServo()
{
  SetMaximumZVoltage(kStartMaximumZVoltage);
  gServoRange = kStartServoRange;
  gServoSense = kStartServoSense;
  gTopographyOffset = 0.0f;
  gTopographyOffsetChanged = 0;
  gModulationDAC = 0.0f;
  gServoActive = 0;
  gServoOnZSensor = 0;
  gLockServoSettings = 0;
}

}  // namespace firmware
