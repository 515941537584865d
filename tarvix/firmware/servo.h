// Z axis of the simulated controller: voltage scale, servo range and sign, topography offset, the
// direct Z and modulation outputs, the servo-parameter and centre-Z commands. The feedback loop
// itself runs on the second processor, which the simulation lacks, so Z only moves when set.
#pragma once

#include <cstdint>

#include "firmware/host_cmd.h"

namespace firmware {

extern float gMaximumZVoltage;
extern float gZDACperVolt;
extern float gZDACperVoltRecip;
extern float gServoRange;
extern float gServoSense;
extern float gTopographyOffset;
extern int32_t gTopographyOffsetChanged;
extern float gModulationDAC;
extern int32_t gServoActive;
extern int32_t gServoOnZSensor;
extern int32_t gLockServoSettings;

float ZVoltsToDAC(float volts);
float VoltsToDAC(float volts);
float DACToVolts(float dac);
float DAC16ToDAC(float value);
float DAC20ToDAC(float value);

void SetServoDirect(float normal);
void SetServoDirectHV(float volts);
void SetModulation(float normal);
void SetModulationHV(float volts);
void SetModulationDAC(float dac);
void SetZSensorSetpoint(float normal);
float GetModulation();
float GetZVolts();
float GetCurrentZ();
float SampleServoInput();
float SampleServoTopography();

void SetServoRange(float volts);
void SendTopographyOffset(float volts);
void RefreshServoOffset();
int OptimizeTopographyOffset();
void HoldServo(int32_t hold);
void RetractAndHoldServo();
void ServoOnce();
void DisableServo();

int32_t ServoActive();
int32_t TopographyOffsetChanged();
float GetTopographyOffset();
float ServoSense();
int32_t ServoOnZSensor();
float MaximumZVoltage();

void ServoBufferParameters(const Command& command);
void HandleServoParameter(const Command& command);
void HandleCenterZ(const Command& command);

void ResetServo();

}  // namespace firmware
