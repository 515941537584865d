// The acquisition mapping: translates the exports' historic vocabulary (one-letter settings,
// numbered switches, the caller's channel codes, 20-bit DAC values and volts) into commands of
// gTarvixCmd, and keeps the calibration values later conversions and the reply decoder need.
#pragma once

#include <atomic>
#include <cstdint>

#include "tarvix.h"

// Library globals. Those the reply decoder reads on the polling thread are atomic.
extern int32_t gMode;
extern float gSampleBiasMaxVoltage;
extern float gTopographyRange;
extern float gTopographyOffset;
extern float gZVoltageMax;
extern float gZSensitivity;
extern float gZSensorSensitivity;
extern std::atomic<float> gTopographyRatio;
extern float gZSensorGain, gXSensorGain, gYSensorGain;
extern float gZSensorOffset, gXSensorOffset, gYSensorOffset;
extern float gZSensorRelativeSetpoint;
extern std::atomic<uint8_t> gZSensorAsTopo;
extern uint8_t gZCLPositioning;
extern uint8_t gZCLForceDistance;
extern uint8_t gZCLSweepInProgress;
extern uint8_t gSpectroscopyZ;
extern uint8_t gCustomSpectroscopy;
extern uint8_t gImageXYSensors;
extern std::atomic<int32_t> gScanBuffer[30];

// Channel and value conversions; every table gives 0 for a code it does not list.
int32_t ConvertChannelToDAC(TChannelOut channel);
int32_t ConvertOutputToDAC(TOutputID output);
int32_t ConvertChannelToInput(TChannelIn channel);
int32_t ConvertImageModeToInput(TImageMode mode);
float DAC20ToNormal(float value);
float DAC16ToNormal(float value);
float VoltsToNormal(float value);
// gTopographyRatio = 10 x Z-sensor sensitivity / (Z sensitivity x maximum Z voltage); a zero
// divisor leaves the last valid ratio in place.
void RecomputeTopographyRatio();
// Sends the Z-sensor setpoint (servo 11) from gZSensorRelativeSetpoint and gZSensorSensitivity.
int32_t SendZSensorSetpoint();
// Puts every global back to its initial value (for tests that need a fresh library).
void ResetAcquisitionGlobals();

class CTarvix {
 public:
  int32_t Open(TController kind);
  int32_t Close();
  int32_t SetFirmwarePath(const char* folder);
  void SetConnectProgress(TConnectProgress callbacks);
  void acq_def_bool_single_par(int32_t id, int32_t value);
  int32_t acq_def_single_par_float(char letter, float value);
  void acq_def_single_par_int(char letter, int32_t value);
  int32_t acq_def_scan(TScanCommand command, float xRunIn, float yRunIn);
  void acq_def_new_scan_area(float a, float b, float c, float d);
  void acq_def_iw(const TApproachDefinition& definition);
  void acq_send_parameter(const TBufferParamsDefinition& definition);
  void acq_calibrate(int32_t channel, float offsetVolts, float gain);
  void acq_def_test(char mode);
  void acq_def_ds_list(const TDSListDefinition& list);
  void center_z(int32_t a, int32_t b);
  void define_spectr_scan(const TFastPlotDefinition& definition);
  void define_slow_spectroscopy_scan(const TSlowPlotDefinition& definition);
  int32_t acq_set_dac(char output, float value);
  void acq_def_tippositions(const TPoint* points);
  int32_t def_pulse(const TPulseTipDefinition& definition);
  void acq_relay(int32_t state);
  int32_t acq_arrange_buffers(int32_t pixels);
  void acq_position_tip(int32_t x, int32_t y, int32_t mode);
  void acq_disable_data();
  void acq_enable_data();
  void acq_send_DSP_command(const char* text);

 private:
  void EndOfSpectroscopySweep();
};

extern CTarvix gTarvix;
