/*
 * Runs the coarse approach as a state machine around gApproachState. HandleApproach turns a
 * command into a state, step counts and pacing; DoApproachSlice then does one small piece of work
 * for each gApproachRequest it finds set. A contact or a finished retract is negated by the
 * following slice, and ReportAndFixApproachState hands that negative state out once before going
 * idle. The approach either sweeps Z between motor steps (incremental) or steps the motor with the
 * servo released (direct). StartApproach and the motor steps wait inside the call, for up to a
 * second or more.
 */
#include "firmware/approach.h"

#include <cmath>

#include "firmware/servo.h"

namespace firmware {

namespace {

// The approach settings the controller starts with: held from the moment the library is loaded,
// and restored by ResetApproach.
constexpr int32_t kStartStopLevel = 327;
constexpr int32_t kStartMotorType = 6;
constexpr float kStartCoarsePositionDelta = 0.1f;
constexpr int32_t kStartIncremental = 1;
constexpr float kStartApproachRange = 20.0f;
constexpr float kStartApproachZIncrement = 1.0f;
constexpr int32_t kStartApproachingSurface = 1;
constexpr float kStartOldServoRange = 215.0f;
constexpr int32_t kStartSetpointID = 1;
// Marks that no new set-point waits to be reported. It is converted like a set-point, so without a
// change ReportAmplitudeSetpointChange returns DACToVolts(-1).
constexpr float kNoSetpointReport = -1.0f;
constexpr float kStartDeflectionGain = 4.3f;

}  // namespace

int32_t gApproachState = kApproachIdle;
int32_t gApproachStopLevel = kStartStopLevel;
int32_t gACApproachStopLevel = kStartStopLevel;
int32_t gMotorType = kStartMotorType;
int32_t gActiveMotor = 0;
float gCoarsePositionDelta = kStartCoarsePositionDelta;
float gCoarsePosition = 0.0f;
// Used by the direct approach only: the motor steps on every (gUpdateCount + 1)th slice.
int32_t gUpdateCount = 0;
int32_t gStepsToTravel = 0;
int32_t gStepsTraveled = 0;
int32_t gIncremental = kStartIncremental;
float gApproachRange = kStartApproachRange;
float gApproachZIncrement = kStartApproachZIncrement;
// Runs from -gApproachRange (withdrawn) up to 0 during an incremental approach; gServoSense is
// applied only on output.
float gApproachZPosition = 0.0f;
int32_t gApproachingSurface = kStartApproachingSurface;
float gOldServoRange = kStartOldServoRange;
float gOldTopographyOffset = 0.0f;
int32_t gAmplitudeSetpointID = kStartSetpointID;
float gAmplitudeSetpoint = 0.0f;
float gAmplitudeSetpointReport = kNoSetpointReport;
float gDeflectionGain = kStartDeflectionGain;
float gDeflectionGainRecip = 1.0f / kStartDeflectionGain;

namespace {

constexpr uint8_t kPhasePatterns[8] = {0x16, 0x17, 0x13, 0x1B, 0x19, 0x1D, 0x1C, 0x1E};
constexpr uint8_t kCoilsOff = 0x1F;
constexpr int kMotors = 3;

// Positions 0 to 7 in kPhasePatterns, one for each motor; motor type 6 uses only the first.
int32_t phaseIndex[kMotors];
int32_t currentMotor;
int32_t lastDirection;
int32_t directStepCount;

bool IsACMode()
{
  return GetMode() == 'M';
}

// In mode 'S' the sign is dropped, so one positive stop level serves both directions;
// SetApproachStopLevel drops the level's sign to match.
float ServoInputRead()
{
  const float s = InputSlot(2);
  return GetMode() == 'S' ? std::fabs(s) : s;
}

// Keeps the stored set-point, the DAC and the pending report in step. Trial voltages go straight
// to SetOutputDAC instead, so they are not reported.
void OutputSetpoint(float setpoint)
{
  gAmplitudeSetpoint = setpoint;
  SetOutputDAC(static_cast<unsigned>(gAmplitudeSetpointID), gAmplitudeSetpoint);
  gAmplitudeSetpointReport = gAmplitudeSetpoint;
}

// The level is proportional to the set-point, so it has to be worked out again after the set-point
// is trimmed. A stop level of 327 gives 327 * 10 / 32767 = 0.0998, which leaves a factor of about
// 0.9.
void RecomputeACStopLevel()
{
  gACApproachStopLevel = TruncToInt((1.0f - gApproachStopLevel * 10.0f / 32767.0f) * gAmplitudeSetpoint *
                                    0.003906131256357581 * gDeflectionGain);
}

void CorrectSetpointBySample(float sample)
{
  OutputSetpoint(gAmplitudeSetpoint - DAC16ToDAC(sample * gDeflectionGainRecip));
}

// AC mode: the amplitude set-point is found by stepping the set-point DAC and watching the servo
// input, then trimmed until the input sits near zero.
void CalibrateAmplitudeSetpoint()
{
  float sum = 0;
  int count = 0;
  float s = 0;
  // Tries 2, 4, 6 and 8 V. Each sample, divided by the gain and less the voltage applied, gives
  // the input's own offset; samples at either end of the range are left out because they no longer
  // follow the voltage.
  for (float u = 2.0f; u <= 8.0f; u += 2.0f) {
    SetOutputDAC(static_cast<unsigned>(gAmplitudeSetpointID), VoltsToDAC(u));
    DelayMicroSeconds(5000);
    s = SampleServoInput();
    if (s > -32768.0f && s < 32767.0f) {
      ++count;
      sum += DAC16ToDAC(s * gDeflectionGainRecip) - VoltsToDAC(u);
    }
  }
  // The negated mean offset is the set-point that should bring the input to zero: an offset of -5
  // V gives 5 V. With no usable sample it is 0.
  OutputSetpoint(count > 0 ? -(sum / static_cast<float>(count)) : 0.0f);
  for (int i = 0; i < 10; ++i) {
    CorrectSetpointBySample(s);
    DelayMicroSeconds(5000);
    s = SampleServoInput();
    // Within 1 percent of 32767 is close enough; otherwise the trimming ends after ten rounds.
    if (std::fabs(s) <= 327.67f) break;
  }
  if (gIncremental) {
    RecomputeACStopLevel();
  } else {
    // The direct approach puts the threshold into the set-point itself, so contact becomes the
    // input reaching 0. A stop level of 1638 roughly halves the set-point.
    OutputSetpoint(gApproachStopLevel * gAmplitudeSetpoint * 10.0f / 32767.0f);
    gACApproachStopLevel = 0;
  }
}

// Undoes the widened range and offset of a direct approach. Before any direct approach has saved
// values, this puts back the start values 215 and 0.
void RestoreSavedServoSettings()
{
  gLockServoSettings = 0;
  gServoRange = gOldServoRange;
  SendTopographyOffset(gOldTopographyOffset);
}

int32_t StopLevel()
{
  return IsACMode() ? gACApproachStopLevel : gApproachStopLevel;
}

void DirectApproachStep()
{
  const float s = ServoInputRead();
  if (InputSlot(5) > -32767.0f || s >= static_cast<float>(StopLevel())) {
    gApproachState = kContact;
    RestoreSavedServoSettings();
    DisableApproach();
    return;
  }
  // A gUpdateCount of 3 moves the motor on every fourth slice, while contact is checked on all of
  // them.
  if (++directStepCount > gUpdateCount) {
    directStepCount = 0;
    if (IsACMode()) {
      // Estimates afresh the set-point that would zero the input, then scales it by the stop
      // fraction as the calibration does, so the threshold follows drift between motor steps.
      OutputSetpoint((gApproachStopLevel * 10.0f / 32767.0f) *
                     (gAmplitudeSetpoint - DAC16ToDAC(SampleServoInput() * gDeflectionGainRecip)));
    }
    UpdateStepperMotor(1, 3);
    DelayMicroSeconds(5000);
  }
}

// With a range of 20 and an increment of 1, Z rises for 20 slices, falls for 20 and then the motor
// steps once. Contact is tested only while rising, and before Z moves on, so Z is not pushed
// further after contact.
void IncrementalApproachStep()
{
  const float s = ServoInputRead();
  if (gApproachingSurface) {
    if (s >= static_cast<float>(StopLevel())) {
      gApproachState = kContact;
      if (IsACMode()) OutputSetpoint(gAmplitudeSetpoint - DAC16ToDAC(gApproachStopLevel * gDeflectionGainRecip));
      HoldServo(0);
      return;
    }
    gApproachZPosition += gApproachZIncrement;
    // Reached or passed the end of the range: an increment that does not divide the range exactly
    // must not drive Z beyond it.
    if (gApproachZPosition >= 0.0f) {
      gApproachingSurface = 0;
      return;
    }
    SetServoDirectHV(gServoSense * gApproachZPosition);
    return;
  }
  gApproachZPosition -= gApproachZIncrement;
  if (gApproachZPosition > -gApproachRange) {
    SetServoDirectHV(gServoSense * gApproachZPosition);
    return;
  }
  // Z is withdrawn here, so the set-point can be trimmed again before the next sweep; the stop
  // level depends on it and must follow.
  if (IsACMode()) {
    CorrectSetpointBySample(SampleServoInput());
    RecomputeACStopLevel();
  }
  // The motor steps only at the withdrawn end of the sweep, and the wait lets it settle before Z
  // rises again.
  UpdateStepperMotor(1, 3);
  DelayMicroSeconds(5000);
  gApproachingSurface = 1;
}

void StartApproach(bool incremental)
{
  if (!incremental) {
    HoldServo(0);
    // Both values must be saved before the calls below overwrite them, since
    // RestoreSavedServoSettings puts them back.
    gOldServoRange = gServoRange;
    gOldTopographyOffset = gTopographyOffset;
    SetServoRange(gMaximumZVoltage);
    SendTopographyOffset(gMaximumZVoltage / 2.0f);
    gLockServoSettings = 1;
    const float previous = CurrentDACValue(gAmplitudeSetpointID);
    SetOutputDAC(static_cast<unsigned>(gAmplitudeSetpointID), VoltsToDAC(-10.0f));
    DelayMicroSeconds(1000000);
    HoldServo(1);
    SetOutputDAC(static_cast<unsigned>(gAmplitudeSetpointID), previous);
  } else {
    HoldServo(1);
    gApproachZPosition = -gApproachRange;
    SetServoDirectHV(gServoSense * gApproachZPosition);
    gApproachingSurface = 1;
    DelayMicroSeconds(1000000);
  }
  // Calibration runs with the servo held in both kinds of approach. Afterwards only the direct one
  // releases it; the incremental one keeps the hold because its slices drive Z themselves.
  if (IsACMode()) CalibrateAmplitudeSetpoint();
  gApproachState = kApproaching;
  if (!incremental) HoldServo(0);
}

void WritePhases()
{
  if (gMotorType == 6) {
    WriteTTLDevice(kPhasePatterns[phaseIndex[0]]);
  } else if (gMotorType == 2) {
    for (int motor = 0; motor < kMotors; ++motor)
      WriteToMicroscope(static_cast<uint32_t>(motor), kPhasePatterns[phaseIndex[motor]]);
  }
}

void MovePhase(int motor, int32_t direction)
{
  // Adding 8 keeps the remainder from going negative: a step back from 0 gives 7.
  phaseIndex[motor] = (phaseIndex[motor] + direction + 8) % 8;
}

void CountStep(int32_t direction)
{
  gCoarsePosition += static_cast<float>(direction) * gCoarsePositionDelta;
  lastDirection = direction;
  ++gStepsTraveled;
}

}  // namespace

int32_t ApproachState()
{
  return gApproachState;
}

// Words 1 to 9 carry floats, while 10 and 11 are read as plain integers. Set-point output and gain
// are taken over even for a motor type that is not handled; everything after that check then stays
// as it was.
void HandleApproach(const Command& c)
{
  gMotorType = TruncToInt(WordToFloat(c[1]));
  gAmplitudeSetpointID = TruncToInt(WordToFloat(c[6])) != 0 ? 3 : 1;
  gDeflectionGain = WordToFloat(c[5]);
  gDeflectionGainRecip = 1.0f / gDeflectionGain;
  if (gMotorType != 2 && gMotorType != 6) return;

  // A word of 1000 gives a pacing of 50. A plain move uses it as gApproachDivisor; an approach
  // spends it on the Z increment (range 20: 0.4 per slice) or on gUpdateCount, and sets the
  // divisor to 1.
  float pacing = WordToFloat(c[2]) * 0.05f;
  gUpdateCount = TruncToInt(pacing);
  gCoarsePositionDelta = WordToFloat(c[3]);
  gActiveMotor = TruncToInt(WordToFloat(c[4]));
  gApproachRange = WordToFloat(c[9]);
  gIncremental = gApproachRange != 0.0f ? 1 : 0;
  const int32_t approach = c[10];
  switch (c[11]) {
    case '0':
      gApproachState = kApproachIdle;
      // gIncremental has just been set from this command's own range, so a command that stops a
      // direct approach must carry range 0 as well, or the saved servo settings are not restored.
      if (!gIncremental) RestoreSavedServoSettings();
      HoldServo(0);
      TurnStepperMotorOff();
      break;
    case '1':
      if (approach == 0) {
        gStepsTraveled = 0;
        gStepsToTravel = TruncToInt(WordToFloat(c[7]));
        gApproachState = kMovingForward;
      } else {
        gApproachZIncrement = gApproachRange / pacing;
        pacing = 1.0f;
        StartApproach(gIncremental != 0);
      }
      break;
    case '2':
      gStepsTraveled = 0;
      if (approach == 0) {
        gStepsToTravel = TruncToInt(WordToFloat(c[7]));
        gApproachState = kMovingBack;
      } else {
        gStepsToTravel = TruncToInt(WordToFloat(c[8]));
        gApproachState = kRetracting;
      }
      break;
    case 'E':
      // Direction 0 moves nothing but writes the phase patterns again, which energises the coils.
      UpdateStepperMotor(0, gActiveMotor);
      break;
    case 'V':
      gCoarsePosition = 0.0f;
      break;
    default:
      // Any other code only updates settings; a running approach gets its increment recomputed and
      // keeps a divisor of 1.
      if (gApproachState == kApproaching) {
        gApproachZIncrement = gApproachRange / pacing;
        pacing = 1.0f;
      }
      break;
  }
  gApproachDivisor = static_cast<uint32_t>(TruncToInt(pacing));
}

void SetApproachStopLevel(int32_t level)
{
  gApproachStopLevel = GetMode() == 'S' && level < 0 ? -level : level;
}

int32_t ApproachStopLevel()
{
  return gApproachStopLevel;
}

// Idle and the switch-driven moves are reported as 3. A negative state is returned once and then
// cleared, so the next call gives 3.
int32_t ReportAndFixApproachState()
{
  const int32_t state = gApproachState;
  if (state == kApproachIdle || state == kSwitchForward || state == kSwitchBack) return 3;
  if (state < 0) {
    gApproachState = kApproachIdle;
    gApproachDivisor = 0;
  }
  return state;
}

float ApproachCoursePosition()
{
  return gCoarsePosition;
}

float ReportAmplitudeSetpointChange()
{
  const float volts = DACToVolts(gAmplitudeSetpointReport);
  gAmplitudeSetpointReport = kNoSetpointReport;
  return volts;
}

// Leaves gApproachState alone, so the contact just recorded by DirectApproachStep survives to be
// reported; StopApproach clears it too.
void DisableApproach()
{
  gApproachRequest = false;
  TurnStepperMotorOff();
}

void StopApproach()
{
  DisableApproach();
  gApproachState = kApproachIdle;
}

// Acts only when idle or already in a switch move, so a switch cannot interrupt an approach or a
// commanded move.
void ApproachSwitch(int32_t code)
{
  if (gApproachState == kApproachIdle) {
    if (code == kSwitchForward || code == kSwitchBack) {
      gApproachDivisor = 500;
      WritePhases();
      gApproachState = code;
    }
  } else if (gApproachState == kSwitchForward || gApproachState == kSwitchBack) {
    if (code == 0) {
      TurnStepperMotorOff();
      gApproachState = kApproachIdle;
    } else if (code != gApproachState) {
      gApproachState = code;
    }
  }
}

void DoApproachSlice()
{
  if (!gApproachRequest) return;
  // Cleared before the work, so a request raised during a long step is kept for the next slice.
  gApproachRequest = false;
  switch (gApproachState) {
    case kMovingForward:
    case kMovingBack:
      if (gStepsTraveled >= gStepsToTravel) {
        gApproachState = kApproachIdle;
        TurnStepperMotorOff();
      } else {
        UpdateStepperMotor(gApproachState == kMovingForward ? 1 : -1, gActiveMotor);
      }
      break;
    case kContact:
    case kRetractFinished:
      // Negating marks the end as ready to report; the negative value matches no case here, so
      // later slices do nothing.
      gApproachState = -gApproachState;
      TurnStepperMotorOff();
      break;
    case kApproaching:
      if (gIncremental)
        IncrementalApproachStep();
      else
        DirectApproachStep();
      break;
    case kRetracting:
      if (gStepsTraveled >= gStepsToTravel)
        gApproachState = kRetractFinished;
      else
        UpdateStepperMotor(-1, 4);
      break;
    case kSwitchForward:
      UpdateStepperMotor(1, 4);
      break;
    case kSwitchBack:
      UpdateStepperMotor(-1, 4);
      break;
    default:
      break;
  }
}

void UpdateStepperMotor(int32_t direction, int32_t motor)
{
  const bool step = direction == 1 || direction == -1;
  if (gMotorType == 6) {
    if (step) {
      MovePhase(0, direction);
      CountStep(direction);
    }
  } else if (gMotorType == 2) {
    // Motor numbers index the three phase counters; a negative number names no motor.
    if (motor < 0) return;
    if (step) {
      if (motor <= 2) {
        MovePhase(motor, direction);
      } else if (motor == 3) {
        // Motor 3 means one motor at a time in turn. A reversal first steps back the motor that
        // moved last: forward 0, 1, 2, then back 2, 1, 0.
        if (lastDirection == direction) currentMotor = (currentMotor + direction + kMotors) % kMotors;
        MovePhase(currentMotor, direction);
      } else {
        for (int m = 0; m < kMotors; ++m) MovePhase(m, direction);
        // Three motors move at once: two steps are counted here and the third by CountStep. A
        // travel of 10 therefore ends after four calls, at 12.
        gCoarsePosition += 2.0f * static_cast<float>(direction) * gCoarsePositionDelta;
        gStepsTraveled += 2;
      }
      CountStep(direction);
    }
    if (motor <= 2) currentMotor = motor;
  } else {
    return;
  }
  WritePhases();
}

void TurnStepperMotorOff()
{
  if (gMotorType == 6) {
    WriteTTLDevice(kCoilsOff);
  } else if (gMotorType == 2) {
    for (int motor = 0; motor < kMotors; ++motor) WriteToMicroscope(static_cast<uint32_t>(motor), kCoilsOff);
  }
}

// Resets variables only; no motor, DAC or servo output is written. A new setting needs its start
// value both here and at its definition.
void ResetApproach()
{
  gApproachState = kApproachIdle;
  gApproachStopLevel = kStartStopLevel;
  gACApproachStopLevel = kStartStopLevel;
  gMotorType = kStartMotorType;
  gActiveMotor = 0;
  gCoarsePositionDelta = kStartCoarsePositionDelta;
  gCoarsePosition = 0.0f;
  gUpdateCount = 0;
  gStepsToTravel = 0;
  gStepsTraveled = 0;
  gIncremental = kStartIncremental;
  gApproachRange = kStartApproachRange;
  gApproachZIncrement = kStartApproachZIncrement;
  gApproachZPosition = 0.0f;
  gApproachingSurface = kStartApproachingSurface;
  gOldServoRange = kStartOldServoRange;
  gOldTopographyOffset = 0.0f;
  gAmplitudeSetpointID = kStartSetpointID;
  gAmplitudeSetpoint = 0.0f;
  gAmplitudeSetpointReport = kNoSetpointReport;
  gDeflectionGain = kStartDeflectionGain;
  gDeflectionGainRecip = 1.0f / kStartDeflectionGain;
  for (auto& phase : phaseIndex) phase = 0;
  currentMotor = 0;
  lastDirection = 0;
  directStepCount = 0;
}

}  // namespace firmware
