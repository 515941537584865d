/*
 * Turns the callers' codes and units into controller ids and normalized values, then passes them
 * to gTarvixCmd, which checks ranges and sends. Settings that later calls depend on, such as the
 * maximum voltages, sensitivities and topography range, stay in globals, so calibration has to
 * arrive before the calls that convert with it. A closed-loop Z sweep changes the servo settings
 * in define_spectr_scan, and EndOfSpectroscopySweep puts them back from those globals. Many
 * methods return nothing and drop the encoder's result, so a refused value there goes unreported.
 */
#include "acquisition.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstring>

#include "TarvixCmd.h"

// The initial values here are repeated in ResetAcquisitionGlobals, so a change to one has to be
// made in both.
int32_t gMode = 'S';
float gSampleBiasMaxVoltage = 10.0f;
float gTopographyRange = 430.0f;
float gTopographyOffset = 0.0f;
float gZVoltageMax = 215.0f;
float gZSensitivity = 1.0f;
float gZSensorSensitivity = 1.0f;
// Stays at 1 until RecomputeTopographyRatio first runs; the other defaults would give 10 x 1 / (1
// x 215), about 0.047.
std::atomic<float> gTopographyRatio{1.0f};
float gZSensorGain = 1.0f, gXSensorGain = 1.0f, gYSensorGain = 1.0f;
float gZSensorOffset = 0.0f, gXSensorOffset = 0.0f, gYSensorOffset = 0.0f;
float gZSensorRelativeSetpoint = 0.0f;
std::atomic<uint8_t> gZSensorAsTopo{0};
uint8_t gZCLPositioning = 0;
uint8_t gZCLForceDistance = 0;
uint8_t gZCLSweepInProgress = 0;
uint8_t gSpectroscopyZ = 0;
uint8_t gCustomSpectroscopy = 0;
uint8_t gImageXYSensors = 0;
// Holds the caller's image mode for each of the 30 buffer slots; -1 marks a slot for which no list
// has been stored yet.
std::atomic<int32_t> gScanBuffer[30] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                        -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

CTarvix gTarvix;

namespace {

int32_t Word(float value)
{
  return std::bit_cast<int32_t>(value);
}

// Servo and scan parameter ids the mapping uses.
enum : int32_t {
  servoTopographyRange = 0,
  servoTopographyOffset = 1,
  servoIntegralGain = 2,
  servoProportionalGain = 3,
  servoSetpoint = 5,
  servoZOutput = 6,
  servoZSensorSetpoint = 11,
  servoZSensorAsTopo = 20,
  servoRetractAndHold = 21,
  servoHold = 22,
  servoOnZSensor = 25,
  servoGainRange = 30,
  scanLineRate = 0,
  scanRunInX = 1,
  scanRunInY = 2,
  scanAlternateDirection = 20,
  scanContinuous = 21,
  scanReturnHome = 22,
  scanHoldLine = 23,
  scanFrameDirection = 24,
};

}  // namespace

// Small numbers and digit characters are separate codes here: 2 gives DAC 8, while '2' gives DAC
// 10. Several codes may share a DAC, as 7, '2' and '6' do.
int32_t ConvertChannelToDAC(TChannelOut channel)
{
  switch (channel) {
    case 2:
      return 8;
    case 5:
      return 9;
    case 6:
      return 7;
    case 7:
      return 10;
    case 8:
      return 3;
    case 10:
      return 5;
    case 11:
      return 6;
    case '0':
      return 1;
    case '2':
      return 10;
    case '3':
      return 2;
    case '6':
      return 10;
    case '7':
      return 4;
    default:
      return 0;
  }
}

// Agrees with ConvertChannelToDAC on 2, 5, 6, 7, 8, 10 and 11, but 0, 3 and 9 give DACs 2, 1 and 4
// here and digit characters are not listed. The two tables are therefore not interchangeable.
int32_t ConvertOutputToDAC(TOutputID output)
{
  switch (output) {
    case 0:
      return 2;
    case 2:
      return 8;
    case 3:
      return 1;
    case 5:
      return 9;
    case 6:
      return 7;
    case 7:
      return 10;
    case 8:
      return 3;
    case 9:
      return 4;
    case 10:
      return 5;
    case 11:
      return 6;
    default:
      return 0;
  }
}

// Codes 16 to 25 map straight to inputs 7 to 16. The characters '1' to '6' go through a table
// because their order differs: '1' gives input 2 and '2' gives input 1.
int32_t ConvertChannelToInput(TChannelIn channel)
{
  if (channel >= 16 && channel <= 25) return channel - 9;
  static constexpr int32_t selectorInputs[6] = {2, 1, 3, 5, 4, 6};
  if (channel >= '1' && channel <= '6') return selectorInputs[channel - '1'];
  return 0;
}

int32_t ConvertImageModeToInput(TImageMode mode)
{
  // Modes 22 and 23 depend on this flag at the moment of conversion. Changing the flag later has
  // no effect on inputs already sent until acq_def_ds_list runs again.
  const bool xySensors = gImageXYSensors != 0;
  switch (mode) {
    case 1:
      return 1;
    case 2:
      return 2;
    case 8:
      return 4;
    case 9:
      return 17;
    case 10:
      return 19;
    case 12:
      return 5;
    case 13:
      return 3;
    case 14:
      return 6;
    case 16:
      return 7;
    case 17:
      return 8;
    case 18:
      return 9;
    case 19:
      return 10;
    case 20:
      return 11;
    case 21:
      return 12;
    case 22:
      return xySensors ? 15 : 13;
    case 23:
      return xySensors ? 16 : 14;
    case 24:
      return 18;
    default:
      return 0;
  }
}

// Divides by the largest signed 20-bit value, 2^19 - 1, so 524287 becomes 1.0.
float DAC20ToNormal(float value)
{
  return static_cast<float>(value / 524287.0);
}

float DAC16ToNormal(float value)
{
  return static_cast<float>(value / 32767.0);
}

// Full scale is 10 V, so 5 V becomes 0.5 and -10 V becomes -1.
float VoltsToNormal(float value)
{
  return static_cast<float>(value * 0.1);
}

void RecomputeTopographyRatio()
{
  const float ratio = 10.0f * gZSensorSensitivity / (gZSensitivity * gZVoltageMax);
  // The test catches both an infinite result and the NaN of 0 / 0.
  if (std::isfinite(ratio)) gTopographyRatio.store(ratio);
}

// Changes only the library's own values; no command is sent, so a connected controller keeps the
// settings it has.
void ResetAcquisitionGlobals()
{
  gMode = 'S';
  gSampleBiasMaxVoltage = 10.0f;
  gTopographyRange = 430.0f;
  gTopographyOffset = 0.0f;
  gZVoltageMax = 215.0f;
  gZSensitivity = 1.0f;
  gZSensorSensitivity = 1.0f;
  gTopographyRatio.store(1.0f);
  gZSensorGain = gXSensorGain = gYSensorGain = 1.0f;
  gZSensorOffset = gXSensorOffset = gYSensorOffset = 0.0f;
  gZSensorRelativeSetpoint = 0.0f;
  gZSensorAsTopo.store(0);
  gZCLPositioning = gZCLForceDistance = gZCLSweepInProgress = 0;
  gSpectroscopyZ = gCustomSpectroscopy = gImageXYSensors = 0;
  for (std::atomic<int32_t>& slot : gScanBuffer) slot.store(-1);
}

int32_t CTarvix::Open(TController kind)
{
  return gTarvixCmd.Open(kind);
}

int32_t CTarvix::Close()
{
  return gTarvixCmd.Close();
}

int32_t CTarvix::SetFirmwarePath(const char* folder)
{
  return gTarvixCmd.SetFirmwarePath(folder);
}

void CTarvix::SetConnectProgress(TConnectProgress callbacks)
{
  gTarvixCmd.SetConnectProgress(callbacks);
}

// The ids are the callers' switch numbers, unrelated to the controller ids they are mapped to.
// Unlisted ids are ignored, and a refusal by the encoder is not reported.
void CTarvix::acq_def_bool_single_par(int32_t id, int32_t value)
{
  switch (id) {
    case 1:
      gTarvixCmd.ScanParameter(scanAlternateDirection, value);
      break;
    case 2:
      gTarvixCmd.ScanParameter(scanReturnHome, value);
      break;
    case 3:
      gTarvixCmd.ScanParameter(scanContinuous, value);
      break;
    case 5:
      gTarvixCmd.ScanParameter(scanFrameDirection, value);
      break;
    case 6: {
      // The caller's gain range index becomes the gain, which the encoder turns back into an index.
      static constexpr int32_t gains[5] = {1, 2, 4, 8, 16};
      // Index 3 becomes gain 8, which the encoder sends as 3 again. A value outside 0 to 4 is
      // taken as the gain itself, so 16 is sent as index 4.
      gTarvixCmd.ServoParameter(servoGainRange, value >= 0 && value <= 4 ? gains[value] : value);
      break;
    }
    case 8:
      EndOfSpectroscopySweep();
      break;
    case 10:
      gTarvixCmd.ScanParameter(scanHoldLine, value);
      break;
    case 19:
      gTarvixCmd.ChangeDigital(1, value & 1);
      gTarvixCmd.ChangeDigital(3, value & 1);
      gTarvixCmd.ChangeDigital(2, (value >> 1) & 1);
      gTarvixCmd.ChangeDigital(4, (value >> 1) & 1);
      break;
    case 32:
      gTarvixCmd.ChangeDigital(5, value);
      break;
    default:
      break;
  }
}

// Dividing by the sensitivity gives volts, which are then normalized: a setpoint of 20 at a
// sensitivity of 10 is 2 V and is sent as 0.2. A zero sensitivity gives a non-finite value, which
// the encoder refuses with ceRange.
int32_t SendZSensorSetpoint()
{
  return gTarvixCmd.ServoParameter(servoZSensorSetpoint, VoltsToNormal(gZSensorRelativeSetpoint / gZSensorSensitivity));
}

// Undoes what define_spectr_scan set up for a closed-loop Z sweep, then releases the servo unless
// custom spectroscopy is on. The second step also runs when no such sweep was in progress.
void CTarvix::EndOfSpectroscopySweep()
{
  if (gZCLSweepInProgress != 0) {
    // Cleared first, so that a repeated end-of-sweep call does not send the restore commands
    // again.
    gZCLSweepInProgress = 0;
    gTarvixCmd.ServoParameter(servoTopographyRange, gTopographyRange);
    gTarvixCmd.ServoParameter(servoTopographyOffset, gTopographyOffset);
    SendZSensorSetpoint();
    // With closed-loop positioning on, the servo has to stay on the Z sensor after the sweep.
    // Otherwise it leaves the sensor, and the sensor stops serving as topography only if
    // gZSensorAsTopo does not ask for it.
    if (gZCLPositioning == 0) {
      gTarvixCmd.ServoParameter(servoOnZSensor, int32_t{0});
      if (gZSensorAsTopo.load() == 0) gTarvixCmd.ServoParameter(servoZSensorAsTopo, int32_t{0});
    }
  }
  if (gCustomSpectroscopy == 0) {
    gTarvixCmd.ServoParameter(servoRetractAndHold, int32_t{1});
    gTarvixCmd.ServoParameter(servoHold, int32_t{0});
  }
}

// Letters are case-sensitive: 'Z' sets the output and 'z' the topography offset. An unknown letter
// sends nothing and still returns ceOK.
int32_t CTarvix::acq_def_single_par_float(char letter, float value)
{
  switch (letter) {
    case 'Z':
      return gTarvixCmd.ServoParameter(servoZOutput, value);
    case 'd':
    case 't':
      // Bias volts become a fraction of the maximum set by acq_send_parameter: 5 V with a maximum
      // of 10 gives 0.5. Anything beyond the maximum is refused by ChangeDAC.
      return gTarvixCmd.ChangeDAC(1, value / gSampleBiasMaxVoltage);
    case 'f':
      // Remembered as well as sent, because a closed-loop Z sweep replaces the range on the
      // controller and this copy is what restores it.
      gTopographyRange = value;
      return gTarvixCmd.ServoParameter(servoTopographyRange, value);
    case 'g':
      // The gain arrives in percent, and 50 is sent as 0.5; above 100 the encoder's limit of 1
      // refuses it.
      return gTarvixCmd.ServoParameter(servoIntegralGain, static_cast<float>(value * 0.01));
    case 'n':
      return gTarvixCmd.ScanParameter(scanLineRate, static_cast<float>(value * 0.5));
    case 'p':
      return gTarvixCmd.ServoParameter(servoProportionalGain, static_cast<float>(value * 0.01));
    case 'r':
      return gTarvixCmd.ScanAngle(value);
    case 's':
      return gTarvixCmd.ServoParameter(servoSetpoint, value);
    case 'z':
      gTopographyOffset = value;
      return gTarvixCmd.ServoParameter(servoTopographyOffset, value);
    default:
      return ceOK;
  }
}

void CTarvix::acq_def_single_par_int(char, int32_t) {}

int32_t CTarvix::acq_def_scan(TScanCommand command, float xRunIn, float yRunIn)
{
  // The run-ins have to precede the scan command: once Scan has marked the scan busy,
  // ScanParameter refuses ids 1 and 2. Their own results are dropped, so only the outcome of Scan
  // reaches the caller.
  gTarvixCmd.ScanParameter(scanRunInX, xRunIn);
  gTarvixCmd.ScanParameter(scanRunInY, yRunIn);
  return gTarvixCmd.Scan(command);
}

void CTarvix::acq_def_new_scan_area(float a, float b, float c, float d)
{
  // The controller would take a non-finite corner as a position.
  if (!std::isfinite(a) || !std::isfinite(b) || !std::isfinite(c) || !std::isfinite(d)) return;
  gTarvixCmd.SendCommand(std::array<int32_t, 5>{ccScanArea, Word(a), Word(b), Word(c), Word(d)});
}

// Copies the definition as 16 raw words and sends 11 of them after the code. Words 5, 9, 10, 11
// and 13 are left out, so a change to the structure's layout changes what the controller receives.
void CTarvix::acq_def_iw(const TApproachDefinition& d)
{
  int32_t w[16];
  std::memcpy(w, &d, sizeof w);
  gTarvixCmd.SendCommand(
      std::array<int32_t, 12>{ccApproach, w[0], w[1], w[2], w[3], w[4], w[6], w[7], w[8], w[12], w[14], w[15]});
}

void CTarvix::acq_send_parameter(const TBufferParamsDefinition& d)
{
  int32_t w[40];
  std::memcpy(w, &d, sizeof w);
  // Stored before any bias is converted again, since the letters 'd' and 't' divide by it.
  gSampleBiasMaxVoltage = d.biasMaxVoltage;
  gMode = d.mode;
  // The bias offset is in volts and is divided by the maximum, so 0.1 V at 10 V gives 0.01. The
  // reference offset on the next line is in 20-bit DAC counts instead.
  gTarvixCmd.CalibrateDAC(1, d.biasOffset / d.biasMaxVoltage, d.biasGain);
  gTarvixCmd.CalibrateDAC(2, DAC20ToNormal(d.refDacOffset), d.refDacGain);
  // The definition holds five offset and gain pairs in this input order: pair 0 calibrates input 3
  // and pair 4 calibrates input 2.
  static constexpr int32_t inputs[5] = {3, 5, 4, 6, 2};
  for (int i = 0; i < 5; ++i) {
    gTarvixCmd.CalibrateADC(inputs[i], DAC16ToNormal(d.inputCalibration[2 * i]), d.inputCalibration[2 * i + 1]);
  }
  // The new maximum must be in place before the ratio is recomputed, because the ratio divides by
  // it.
  gZVoltageMax = d.maxZVolt;
  RecomputeTopographyRatio();
  gTarvixCmd.SendCommand(std::array<int32_t, 13>{ccBufferParameters1, w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[9],
                                                 w[10], w[14], w[16], w[17]});
  gTarvixCmd.SendCommand(std::array<int32_t, 7>{ccBufferParameters2, w[18], w[19], w[23], w[24], w[25], w[27]});
}

// Channels 102 to 105 are outputs and become DACs 3 to 6, while those below 100 are inputs, for
// example 17 for input 8. The numbers 100, 101 and anything above 105 are ignored.
void CTarvix::acq_calibrate(int32_t channel, float offsetVolts, float gain)
{
  if (channel >= 102 && channel <= 105) {
    gTarvixCmd.CalibrateDAC(channel - 99, VoltsToNormal(offsetVolts), gain);
  } else if (channel < 100) {
    gTarvixCmd.CalibrateADC(ConvertChannelToInput(channel), VoltsToNormal(offsetVolts), gain);
  }
}

void CTarvix::acq_def_test(char mode)
{
  gTarvixCmd.SendCommand(std::array<int32_t, 2>{ccTest, static_cast<int32_t>(mode)});
}

// Sends two 31-word commands, each the code followed by one word per slot, so slot i sits in word
// i + 1. gScanBuffer keeps the caller's mode and not the converted input.
void CTarvix::acq_def_ds_list(const TDSListDefinition& list)
{
  std::array<int32_t, 31> inputs{ccBufferInputs};
  std::array<int32_t, 31> directions{ccBufferDirections};
  for (int i = 0; i < 30; ++i) {
    gScanBuffer[i].store(list.imageMode[i]);
    inputs[static_cast<size_t>(i) + 1] = ConvertImageModeToInput(list.imageMode[i]);
    directions[static_cast<size_t>(i) + 1] = list.direction[i];
  }
  gTarvixCmd.SendCommand(inputs);
  gTarvixCmd.SendCommand(directions);
}

void CTarvix::center_z(int32_t a, int32_t b)
{
  gTarvixCmd.SendCommand(std::array<int32_t, 7>{ccCenterZ, a, b, 0, 0, 0, 0});
}

// Sets up the servo for the sweep, converts its ends to normalized values and sends the plot. The
// servo commands come first so that the controller has them before the sweep command arrives.
void CTarvix::define_spectr_scan(const TFastPlotDefinition& d)
{
  const int32_t dac = ConvertChannelToDAC(d.output);
  const int32_t input = ConvertChannelToInput(d.input);
  const int32_t aux1 = ConvertChannelToInput(d.auxInput1);
  const int32_t aux2 = ConvertChannelToInput(d.auxInput2);
  float start = d.start;
  float end = d.end;
  // Swapped before the conversions below, so both ends are scaled alike whichever direction the
  // sweep runs.
  if (d.reverse != 0) std::swap(start, end);

  if (d.mode == 1) {
    gSpectroscopyZ = 1;
    // In mode 1 the ends are volts and become fractions of the maximum: 107.5 V of 215 V gives
    // 0.5.
    start /= gZVoltageMax;
    end /= gZVoltageMax;
  } else if (d.mode == 5) {
    gSpectroscopyZ = 1;
    // Command 0 ends closed-loop operation and command 1 sets up a start; other commands leave the
    // servo as it is.
    if (d.command == 0) {
      gZCLSweepInProgress = 0;
      if (gZCLPositioning == 0) {
        gTarvixCmd.ServoParameter(servoOnZSensor, int32_t{0});
        if (gZSensorAsTopo.load() == 0) gTarvixCmd.ServoParameter(servoZSensorAsTopo, int32_t{0});
      }
    } else if (d.command == 1) {
      if (gZCLForceDistance != 0 || gZCLPositioning != 0) {
        gZCLSweepInProgress = 1;
        // Twice the maximum voltage replaces the user's range during a closed-loop sweep.
        // gTopographyRange itself stays unchanged, so that EndOfSpectroscopySweep can restore it.
        gTarvixCmd.ServoParameter(servoTopographyRange, 2.0f * gZVoltageMax);
        gTarvixCmd.ServoParameter(servoZSensorAsTopo, int32_t{1});
        gTarvixCmd.ServoParameter(servoOnZSensor, int32_t{1});
      } else {
        gZCLSweepInProgress = 0;
        gTarvixCmd.ServoParameter(servoTopographyRange, gTopographyRange);
        SendZSensorSetpoint();
        gTarvixCmd.ServoParameter(servoOnZSensor, int32_t{0});
        gTarvixCmd.ServoParameter(servoZSensorAsTopo, static_cast<int32_t>(gZSensorAsTopo.load()));
      }
    }
    // Measures the distance down from the maximum. Without closed-loop force distance, 43 V of 215
    // V gives 172 / 215 = 0.8. With it, the distance is converted to sensor volts: 210 V with both
    // sensitivities at 1 gives 5 V, sent as 0.5.
    const auto toNormal = [](float value) {
      return gZCLForceDistance == 0 ? (gZVoltageMax - value) / gZVoltageMax
                                    : VoltsToNormal((gZVoltageMax - value) * gZSensitivity / gZSensorSensitivity);
    };
    start = toNormal(start);
    end = toNormal(end);
  } else {
    gSpectroscopyZ = 0;
  }

  // Word 0 stays zero here because FastPlot fills in the command code.
  TFastPlotCmd plot{};
  plot[1] = d.command;
  plot[2] = dac;
  plot[3] = input;
  plot[4] = aux1;
  plot[5] = aux2;
  plot[6] = Word(start);
  plot[7] = Word(end);
  plot[8] = d.word16;
  plot[9] = d.word6;
  plot[10] = d.mode;
  plot[11] = d.word9;
  plot[12] = d.word14;
  plot[13] = d.word15;
  plot[14] = d.word17;
  plot[15] = d.word18;
  // The product is formed in 64 bits because 100000 x 100000 would overflow 32, and it is sent as
  // a float, as FastPlot's finite check expects.
  plot[16] = Word(static_cast<float>(int64_t{d.multiplier} * d.points));
  plot[17] = d.word7;
  plot[18] = d.points;
  gTarvixCmd.FastPlot(plot);
}

// Only the output and input codes are translated; words 5 to 11 of the definition go out exactly
// as they were copied.
void CTarvix::define_slow_spectroscopy_scan(const TSlowPlotDefinition& d)
{
  int32_t w[12];
  std::memcpy(w, &d, sizeof w);
  gTarvixCmd.SendCommand(std::array<int32_t, 13>{
      ccSlowPlot, d.command, ConvertChannelToDAC(d.output1), ConvertChannelToDAC(d.output2),
      ConvertChannelToInput(d.input1), ConvertChannelToInput(d.input2), w[5], w[6], w[7], w[8], w[9], w[10], w[11]});
}

// The value is in 20-bit DAC counts, not volts, so 524287 is full scale.
int32_t CTarvix::acq_set_dac(char output, float value)
{
  return gTarvixCmd.ChangeDAC(ConvertOutputToDAC(output), DAC20ToNormal(value));
}

// Needs an array of 26 points. Each point must be 4 bytes, because the copy fills exactly the 26
// words that follow the code and the count.
void CTarvix::acq_def_tippositions(const TPoint* points)
{
  if (points == nullptr) return;
  std::array<int32_t, 28> command{ccTipPositions, 26};
  std::memcpy(command.data() + 2, points, 26 * sizeof(TPoint));
  gTarvixCmd.SendCommand(command);
}

// The amplitude is in volts and is scaled by 0.1, while the level is passed unscaled. Passing 0
// when useLevel is off makes Pulse mark the level as absent.
int32_t CTarvix::def_pulse(const TPulseTipDefinition& d)
{
  return gTarvixCmd.Pulse(ConvertOutputToDAC(d.output), static_cast<float>(d.amplitude * 0.1), d.duration,
                          d.useLevel != 0 ? d.level : 0.0f);
}

void CTarvix::acq_relay(int32_t state)
{
  gTarvixCmd.SendCommand(std::array<int32_t, 2>{ccHighVoltage, state});
}

// Scan frames are square, so 512 gives 512 x 512. The call returns ceBusy while a scan is running.
int32_t CTarvix::acq_arrange_buffers(int32_t pixels)
{
  return gTarvixCmd.ScanResolution(pixels, pixels);
}

// The mode is the last argument but goes out ahead of the coordinates.
void CTarvix::acq_position_tip(int32_t x, int32_t y, int32_t mode)
{
  gTarvixCmd.SendCommand(std::array<int32_t, 4>{ccTipMove, mode, x, y});
}

void CTarvix::acq_disable_data()
{
  gTarvixCmd.Suspend();
}

void CTarvix::acq_enable_data()
{
  gTarvixCmd.Activate();
}
