// Coarse stepper motors and the tip approach of the simulated controller: moves of a number of
// steps, the direct and the incremental approach against the stop level, the AC-mode amplitude
// set-point calibration and the retract after an approach.
#pragma once

#include <cstdint>

#include "firmware/host_cmd.h"

namespace firmware {

enum ApproachStates : int32_t {
  kApproachIdle = 0,
  kMovingForward = 1,
  kMovingBack = 2,
  kContact = 4,
  kRetractFinished = 5,
  kApproaching = 21,
  kRetracting = 22,
  kSwitchForward = 23,
  kSwitchBack = 24,
};

extern int32_t gApproachState;
extern int32_t gApproachStopLevel;
extern int32_t gACApproachStopLevel;
extern int32_t gMotorType;
extern int32_t gActiveMotor;
extern float gCoarsePositionDelta;
extern float gCoarsePosition;
extern int32_t gUpdateCount;
extern int32_t gStepsToTravel;
extern int32_t gStepsTraveled;
extern int32_t gIncremental;
extern float gApproachRange;
extern float gApproachZIncrement;
extern float gApproachZPosition;
extern int32_t gApproachingSurface;
extern float gOldServoRange;
extern float gOldTopographyOffset;
extern int32_t gAmplitudeSetpointID;
extern float gAmplitudeSetpoint;
extern float gAmplitudeSetpointReport;
extern float gDeflectionGain;
extern float gDeflectionGainRecip;

int32_t ApproachState();
void HandleApproach(const Command& command);
void SetApproachStopLevel(int32_t level);
int32_t ApproachStopLevel();
int32_t ReportAndFixApproachState();
float ApproachCoursePosition();
float ReportAmplitudeSetpointChange();
void DisableApproach();
// Ends whatever the approach was doing (suspend, high voltage off): idle state, motor off.
void StopApproach();
void ApproachSwitch(int32_t code);
void DoApproachSlice();
void UpdateStepperMotor(int32_t direction, int32_t motor);
void TurnStepperMotorOff();

void ResetApproach();

}  // namespace firmware
