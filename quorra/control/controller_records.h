#pragma once
// The fixed records of 32-bit words that the library-backed controller hands to the controller
// library, built afresh for every call from the buffer records, settings and calibration tables.
#include <array>
#include <cstdint>
#include <cstring>

namespace quorra {

struct BufferRecord;
struct SpectroscopySweepDefinition;

// A run of N 32-bit words, each written as an integer or as an IEEE single.
template <size_t N>
struct WordRecord {
  std::array<uint32_t, N> words{};
  void SetInt(size_t i, int32_t v) { words[i] = static_cast<uint32_t>(v); }
  void SetFloat(size_t i, float v) { std::memcpy(&words[i], &v, 4); }
  int32_t Int(size_t i) const { return static_cast<int32_t>(words[i]); }
  float Float(size_t i) const
  {
    float v;
    std::memcpy(&v, &words[i], 4);
    return v;
  }
};

using ApproachRecord = WordRecord<16>;
using BufferParamsRecord = WordRecord<40>;
using DataSourceListRecord = WordRecord<120>;
using FastPlotRecord = WordRecord<20>;
using SlowPlotRecord = WordRecord<12>;
using PulseRecord = WordRecord<5>;
using TipPositionList = WordRecord<26>;

// From a bias value to the value written to the bias output.
inline constexpr float kBiasDacScale = 52428.7f;
// Volts of one count of the controller's input converters (+-10 V over +-32,768 counts).
inline constexpr float kCountToVolt = 1.0f / 3276.8f;

// Values of the controller and microscope definitions that the records carry.
inline constexpr int kIoCalibrationSize = 49;
struct ControllerSettingsInputs {
  float ioCalibration[kIoCalibrationSize];  // IoCalibrationTable in memory order
  float deflectGain;                        // Deflect_gain
  int32_t biasTargetOption;                 // 1 when Micr_type is 1
};
// The live I/O calibration table, deflection gain and bias-target option.
ControllerSettingsInputs CurrentControllerSettingsInputs();

// One calibration call of the controller library (channel, offset, gain).
struct CalibrationCall {
  int32_t channel;
  float offset;
  float gain;
};

// a / b, or 0 when b is 0: a calibration value of 0 must never send inf or NaN to the controller.
float SafeDivide(float a, float b);

// The bias output selector as sent: '1' becomes '7' (bias to the probe) or '0'.
int32_t ReplaceBiasSelector(int32_t selector, const ControllerSettingsInputs& in);

ApproachRecord BuildApproachDefinition(int32_t direction, int32_t command, const ControllerSettingsInputs& in);
BufferParamsRecord BuildBufferParameters(int buffer, const ControllerSettingsInputs& in);
std::array<CalibrationCall, 12> BuildCalibrationCalls(const ControllerSettingsInputs& in);
DataSourceListRecord BuildDataSourceList();
TipPositionList BuildTipPositions();
PulseRecord BuildTipPulse(float duration, float amplitude);
PulseRecord BuildZPulse(float duration, float dz);
PulseRecord BuildPulse(int32_t output, float duration, float amplitude, float dz, const ControllerSettingsInputs& in);
FastPlotRecord BuildFastPlotDefinition(const SpectroscopySweepDefinition& d, const ControllerSettingsInputs& in);
SlowPlotRecord BuildSlowPlotDefinition(const SpectroscopySweepDefinition& d, const ControllerSettingsInputs& in);

}  // namespace quorra
