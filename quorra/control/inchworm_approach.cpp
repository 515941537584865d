/*
 * Moves the inchworm in single steps, manually or automatically, and applies the operator's
 * approach settings. The settings share one array, g_approachParameters[0].values, which the
 * setters limit and store into. Bias, gain, range and stop value reach the controller or servo at
 * once only during a running automatic approach; otherwise InchwormAutoClose applies the stored
 * values when it starts. g_approachDirection is 0 for manual and 1 for automatic motion, and later
 * commands pass it on. The end of the file runs the approach script and computes the preview of
 * the drive wave.
 */
#include "control/inchworm_approach.h"

#include <algorithm>
#include <cmath>

#include <QString>

#include "control/controller_base.h"
#include "control/controller_state.h"
#include "control/lib_controller.h"
#include "control/scan_parameter_handoff.h"
#include "control/servo_scale.h"
#include "control/servo_settings.h"
#include "data/buffer_banks.h"
#include "data/microscope_file.h"
#include "data/scan_settings.h"
#include "data/settings_names.h"
#include "display/tool_geometry.h"
#include "platform/window_registry.h"
#include "scripting/services.h"

namespace quorra {

int32_t g_remoteOff = 0;
float g_scriptZOffset = 0.0f;

namespace {

float* Approach()
{
  return g_approachParameters[0].values;
}
int32_t Direction()
{
  return g_approachDirection.load();
}

// Every movement first tells the Z drive which way the coarse motion goes.
void CoarseZ(int32_t mode)
{
  // Mode 2 is passed only by InchwormAutoClose; steps, manual moves and the automatic opening pass
  // 1.
  g_controller->CenterZ(mode, 7, 0, 0, 0, 0, 0);
}

bool Incremental()
{
  return Approach()[6] == 1.0f;
}
bool Approaching()
{
  // Manual moves set the direction to 0, so they never count as a running approach here, whatever
  // the state says.
  return g_approachState.load() == 1 && Direction() == 1;
}
bool IncrementalApproachRuns()
{
  return Incremental() && Approaching();
}

// The bias goes out as a share of the buffer's maximum bias, 10 for the full maximum.
void SendApproachBias(float maxBias)
{
  // With a maximum of 5 V, an approach bias of 1 V goes out as 2. The callers rule out a maximum
  // of 0 before this division.
  g_controller->DefineFloatParameter(g_currentBuffer, 't', 10.0f / maxBias * Approach()[13]);
}

void ApplyApproachRangeToServo()
{
  // Without a registered servo page nothing is applied; the range stays stored in the approach
  // values.
  if (RegisteredWindow(WindowId::ServoPage) != nullptr) ApplyServoRange(g_currentBuffer, Approach()[14]);
}

}  // namespace

void InchwormStep(bool close)
{
  g_approachDirection = 0;
  CoarseZ(1);
  g_controller->DefineApproach(0, close ? 'u' : 'd');
  g_approachState = -1;
}

void InchwormManualClose()
{
  g_approachDirection = 0;
  CoarseZ(1);
  g_controller->DefineApproach(0, '1');
  g_approachState = -1;
}

void InchwormManualOpen()
{
  g_approachDirection = 0;
  CoarseZ(1);
  g_controller->DefineApproach(0, '2');
}

void InchwormAutoClose()
{
  // Set before any command goes out, because Approaching and later calls such as InchwormStop read
  // it to tell an automatic approach from a manual move.
  g_approachDirection = 1;
  const int buffer = g_currentBuffer;
  if (g_scanSettings.apr_center) {
    const BufferRecord& b = CurrentRecord();
    MoveTipTo(b.samples_x / 2, b.samples_y / 2, 0);
  }
  if (Incremental()) {
    const float maxBias = CurrentRecord().calibration.values[kCalMaxBias];
    // Without a maximum bias the approach goes on with the bias the buffer has.
    if (!RefuseZeroDivisor(maxBias, "Parameter_22 (maximum bias)")) SendApproachBias(maxBias);
    ApplyApproachRangeToServo();
    g_controller->DefineFloatParameter(buffer, 'g', Approach()[15]);
    g_controller->DefineFloatParameter(buffer, 'p', 0.0f);
  }
  // Setpoint and buffer parameters go out before the motion starts, so the approach begins with
  // the stop value already defined.
  g_controller->DefineSetpoint(buffer, g_scanSettings.pzd_stop_na);
  g_controller->SendBufferParameters(buffer);
  CoarseZ(2);
  g_controller->DefineApproach(1, '1');
}

void InchwormAutoOpen()
{
  g_approachDirection = 1;
  CoarseZ(1);
  g_controller->DefineApproach(1, '2');
}

void InchwormStop()
{
  g_controller->DefineApproach(Direction(), '0');
  // An incremental approach may have sent its own bias, so the buffer's bias settings are sent
  // again after the stop.
  SendBufferBiasSettings(g_currentBuffer);
}

float SetManualSpeed(float hertz, bool low)
{
  if (!(hertz >= 0.1f)) hertz = 0.1f;  // also text that was not a number
  hertz = std::min(hertz, 1000.0f);
  // The period is in microseconds: 200 Hz gives 5000, and the limits 0.1 and 1000 Hz give
  // 10,000,000 and 1000.
  const float period = 1e6f / hertz;
  Approach()[1] = period;
  // Slot 1 is the period in use; slots 17 and 18 remember the low and the other speed for
  // SelectStoredSpeed.
  Approach()[low ? 17 : 18] = period;
  // The command is the number 0, not the character '0' with which InchwormStop ends the motion.
  g_controller->DefineApproach(Direction(), 0);
  return hertz;
}

void SelectStoredSpeed(bool low)
{
  Approach()[1] = Approach()[low ? 17 : 18];
  g_controller->DefineApproach(Direction(), 0);
}

std::optional<float> ManualSpeedShown()
{
  // Written as a negated comparison so that a NaN period, like zero or a negative one, shows no
  // speed.
  if (!(Approach()[1] > 0.0f)) return std::nullopt;
  return 1e6f / Approach()[1];
}

int StoredSpeedChoice()
{
  // Exact comparison works because the period in use is stored or copied unchanged. If both stored
  // speeds are equal, the low one is reported.
  if (Approach()[1] == Approach()[17]) return 1;
  if (Approach()[1] == Approach()[18]) return 2;
  return 0;
}

float ApplyStopAt(float value)
{
  value = static_cast<float>(std::clamp<double>(value, SetpointMinimum(), SetpointFullScale()));
  g_scanSettings.pzd_stop_na = value;
  if (Approaching()) {
    g_controller->DefineSetpoint(g_currentBuffer, value);
    g_controller->SendBufferParameters(g_currentBuffer);
  }
  return value;
}

std::optional<float> ApplyApproachBias(float volts)
{
  const float maxBias = CurrentRecord().calibration.values[kCalMaxBias];
  if (RefuseZeroDivisor(maxBias, "Parameter_22 (maximum bias)")) return std::nullopt;
  // A negative maximum bias still gives a valid range for the clamp, while SendApproachBias gets
  // the signed value.
  const float limit = std::fabs(maxBias);
  Approach()[13] = std::clamp(volts, -limit, limit);
  if (IncrementalApproachRuns()) SendApproachBias(maxBias);
  return Approach()[13];
}

float ApplyApproachGain(float gain)
{
  const float minimum = CurrentRecord().calibration.values[21] * 0.0002f;
  // The minimum is applied last and therefore wins over the cap of 100. A calibration value of
  // 1000 makes it 0.2.
  Approach()[15] = std::max(std::min(gain, 100.0f), minimum);
  if (IncrementalApproachRuns()) g_controller->DefineFloatParameter(g_currentBuffer, 'g', Approach()[15]);
  return Approach()[15];
}

std::optional<float> ApplyApproachRange(float shown)
{
  const BufferRecord& record = CurrentRecord();
  std::optional<float> volts = ServoRangeFromShown(record, shown);
  if (!volts) return std::nullopt;
  const float top = record.range_z / 2.0f;
  // Half of range_z is the upper limit, but 1 V wins if that half is smaller: a range_z of 20
  // limits 15 V to 10 V, while a range_z of 1 gives 1 V.
  Approach()[14] = std::max(std::min(*volts, top), 1.0f);
  if (IncrementalApproachRuns()) ApplyApproachRangeToServo();
  // Converted back from the limited volts, so the caller can show what was really kept.
  return ShownApproachRange();
}

float ShownApproachRange()
{
  const BufferRecord& record = CurrentRecord();
  const float unit = record.z_unit_factor;
  return unit != 0.0f ? Approach()[14] * record.calibration.values[kCalZSens] / unit : 0.0f;
}

void SetIncrementalApproach(bool on)
{
  Approach()[6] = on ? 1.0f : 0.0f;
  g_controller->DefineApproach(Direction(), 0);
}

void ToggleRemote()
{
  g_remoteOff = g_remoteOff ? 0 : 1;
  g_controller->DefineApproach(Direction(), g_remoteOff ? 'r' : 'R');
}

void SetBesockeApproach(bool on)
{
  g_controller->DefineBoolParameter(19, on ? 255 : 0);
}

void ResetCoarseZ()
{
  g_controller->DefineApproach(Direction(), 'V');
  ZeroCoarseZPosition();
}

bool IsScriptedApproach()
{
  const int flags = static_cast<int>(Approach()[5]);
  // Both flag bits, 4 and 8, must be set: 12 and 13 pass, 8 alone does not.
  return Approach()[0] == 4.0f && (flags & 12) == 12;
}

void RunApproachScript()
{
  // The script editor runs it: the host from an argument list, never through a shell.
  scripting().RunScript(g_settingsFileNames.approachScript, 0);
  g_libController.approachScriptPending.store(0);
}

void ApplyApproachScriptArgs(const float* values, int count)
{
  // At most six values are taken; with fewer, the remaining arguments keep their earlier values.
  // They are stored before the script is started.
  for (int i = 0; i < count && i < 6; ++i) g_approachScriptArgs[i] = values[i];
  RunApproachScript();
  g_settingsChanged |= kApproachChanged;
}

WavePreview ApproachWavePreview(const uint32_t* entries, int count, int width, int height, bool zNegative)
{
  WavePreview preview;
  if (count < 2 || width <= 0 || height <= 0) return preview;
  const int mid = height / 2;
  // The factor is about 1 / 2047, so an amplitude of 2047 reaches half the height. In a height of
  // 100 it lands on row 0, which the clamp below moves to row 1.
  const double a = height * 0.0004885198 * 0.5 * (zNegative ? -1.0 : 1.0);
  // A duration of 10,000 spans the full width; 2500 in a width of 200 is 50 pixels.
  const double t = width * 0.0001;
  constexpr int kRest = 50;
  WavePoint start{0, mid};
  // Repeats the wave until the width is filled. Each pass moves the start at least kRest pixels to
  // the right, so the loop ends even when all durations are 0.
  for (;;) {
    std::vector<WavePoint> list{start};
    double x = start.x;
    bool atEdge = false;
    // Entry 0 is not drawn. In the others the high half is a signed amplitude and the low half an
    // unsigned duration.
    for (int j = 1; j < count && !atEdge; ++j) {
      const int16_t amplitude = static_cast<int16_t>(entries[j] >> 16);
      const double duration = entries[j] & 0xFFFF;
      // One pixel inside the top and bottom edges.
      const int y = std::clamp(static_cast<int>(mid - amplitude * a), 1, std::max(1, height - 2));
      list.push_back({static_cast<int>(x), y});
      x += duration * t;
      list.push_back({static_cast<int>(x), y});
      atEdge = static_cast<int>(x) >= width;
    }
    // Drops the end of the last level, so the rest begins right where the wave jumps to that
    // level.
    list.pop_back();
    const WavePoint last = list.back();
    preview.steps.push_back(std::move(list));
    const WavePoint restEnd{last.x + kRest, last.y};
    if (restEnd.x >= width) break;
    preview.rests.push_back({last, restEnd});
    if (atEdge) break;
    // The next wave starts at the height where this rest ended, which keeps the drawn line
    // connected.
    start = restEnd;
  }
  return preview;
}

}  // namespace quorra
