#pragma once
// The inchworm and stick-slip approach: its movements, manual speed, stop-at current, the servo
// values used while approaching in incremental mode, the remote and Besocke switches, the
// scripted approach's arguments and the launch of its script. GUI-free; the page shows what these
// return. UI thread only.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quorra {

// 1 while the infrared remote is switched off (0 after start: the remote is enabled).
extern int32_t g_remoteOff;
// The Z offset of a scripted approach, volts.
extern float g_scriptZOffset;

// The movements. Each sends its commands; the page refreshes afterwards.
void InchwormStep(bool close);
void InchwormManualClose();
void InchwormManualOpen();
void InchwormAutoClose();
void InchwormAutoOpen();
void InchwormStop();

// Manual speed in Hz, limited to 0.1 .. 1000; its period (us) becomes the speed sent and the
// stored "low" or "high speed" one. Returns the limited speed.
float SetManualSpeed(float hertz, bool low);
// "low" or "high speed": the stored period becomes the speed sent.
void SelectStoredSpeed(bool low);
// The speed shown for the period sent: 1e6 / appr_par_1, or nothing for a period of 0 or below.
std::optional<float> ManualSpeedShown();
// Which radio the period sent matches: 1 "low", 2 "high speed", 0 neither.
int StoredSpeedChoice();

// Stop-at current, limited to the current buffer's set-point range; sent while approaching.
float ApplyStopAt(float value);
// The servo values of an incremental approach. Each is limited, stored and sent only while an
// incremental approach runs. Bias and range refuse (nothing stored) when the divisor they need
// (Parameter_22, z_v_to_angs) is 0. The range is typed and returned in the Z display unit.
std::optional<float> ApplyApproachBias(float volts);
float ApplyApproachGain(float gain);
std::optional<float> ApplyApproachRange(float shown);
float ShownApproachRange();

void SetIncrementalApproach(bool on);
void ToggleRemote();
void SetBesockeApproach(bool on);
void ResetCoarseZ();

// A scripted stick-slip approach: device 4 with both flag bits 4 and 8.
bool IsScriptedApproach();

// Runs the microscope's approach script through the script editor and clears the controller's
// approach-script-pending flag.
void RunApproachScript();

// The six script arguments from the page: stored, the approach-changed flag set.
void ApplyApproachScriptArgs(const float* values, int count);

// The preview of one approach waveform in a field of width x height pixels: black polylines of its
// steps (entry 0 is not drawn) repeated across the field, each followed by a green 50-pixel rest.
// Amplitudes are drawn downwards when the Z output's calibration is negative.
struct WavePoint {
  int x = 0, y = 0;
};
struct WavePreview {
  std::vector<std::vector<WavePoint>> steps;           // black
  std::vector<std::pair<WavePoint, WavePoint>> rests;  // green
};
WavePreview ApproachWavePreview(const uint32_t* entries, int count, int width, int height, bool zNegative);

}  // namespace quorra
