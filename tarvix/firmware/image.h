// Scan engine of the simulated controller: the scan geometry (scanner calibration with its
// quadratic piezo law, X lookup table with run-in and run-out, Y positions, margins, rotation,
// Z-slope correction, tip moves) and the scan run over it (buffer slots, output steps, pixel
// averaging, scan lines, interleave pass, frames, spectroscopy at chosen pixels).
#pragma once

#include <cstdint>

#include "firmware/host_cmd.h"

namespace firmware {

// XScanLookup is sized by this, so its valid indices run from 0 to 1539; kZTableSize follows it,
// and a change here resizes ZTable as well, now 2 * 1540 = 3080 entries.
constexpr int kXTableSize = 1540;
constexpr int kZTableSize = 2 * kXTableSize;
constexpr int kLineStoreSamples = 7680;
// Sizes four arrays that share one slot index, 0 to 29: interleavePass, gBufferSource,
// gBufferDirection and gBufferOffset. Raising it grows all four together.
constexpr int kBufferSlots = 30;
constexpr int kTipPositions = 26;
// 2^23 - 1. A float holds whole numbers exactly up to 2^24, so this value is stored without
// rounding.
constexpr float kCentre = 8388607.0f;

struct CalibrationParams {
  float ax, bx, ay, by, vx, vy;
};

struct ScanParametersRecord {
  int32_t xResolution;
  int32_t yResolution;
  float yRunInFraction;
  int32_t xRunIn;
  int32_t yRunIn;
  float xMarginFraction;
  float yMarginFraction;
  int32_t xMargin;
  int32_t yMargin;
  int32_t firstAcquiredX;
  int32_t lastAcquiredX;
  int32_t endAcquiredY;
  int32_t firstAcquiredY;
  int32_t lastXIndex;
  int32_t totalLines;
  float sine;
  float cosine;
  float rotationOffsetX;
  float rotationOffsetY;
  float zSlopeX;
  float zSlopeY;
  float outputOversamples;
  float outputOversamplesRecip;
  float lineRate;
  int32_t returnHome;
  int32_t alternateFrameDirection;
  int32_t holdLine;
  int32_t continuous;
  int32_t interleaveEnabled;
  int32_t interleavePass[kBufferSlots];
  float interleaveZOffset;
  float liftZOffset;
  float liftTime;
  int32_t interleaveStartWait;
  int32_t interleaveEndWait;
  int32_t maximumMoveStep;
  int32_t interleaveDAC;
  int32_t interleaveLevel;
  int32_t mainLevel;
  int32_t pixelClockForward;
  int32_t pixelClockBackward;
  int32_t closedLoop;
};

struct ScanStateRecord {
  int32_t xIndex;
  int32_t lineIndex;
  int32_t pixelX;
  int32_t lineY;
  int32_t passDirection;
  int32_t lineStep;
  int32_t frameDirection;
};

struct ClosedLoopParams {
  int32_t enabled;
  float setpointX, setpointY;
  float measuredX, measuredY;
  float gains[4];
  float savedX, savedY;  // the output settings when the loop was switched on
};

struct TipPosition {
  int32_t x, y;
};

// The globals from here on are only declared; each needs exactly one definition in a source file,
// with the same type and array size.
extern CalibrationParams gCalibrationParams;
extern float x_start, x_length, y_start, y_length;
extern float temp_x_start, temp_x_length, temp_y_start, temp_y_length;
extern int32_t schedule_scan_area_change;
extern float x_start_in_dac_units, y_start_in_dac_units;
extern float xdac_setting, ydac_setting;
extern int32_t holdingposition_y;
extern int32_t acq_y_index_hold;
extern float XScanLookup[kXTableSize];
extern int32_t scale_switch;
extern ScanParametersRecord ScanParameters;
extern ScanStateRecord ScanState;
extern ClosedLoopParams gClosedLoopParams;

extern int32_t gScanInProgress;
extern int32_t StartNewScan;
extern float gScanTimeBaseMult;
extern int32_t gBufferSource[kBufferSlots];
extern int32_t gBufferDirection[kBufferSlots];
extern int32_t gBufferOffset[kBufferSlots];
extern int32_t gFirstScanBuffer, gLastScanBuffer, gScanBufferCount;
extern uint16_t gImageBuffers[kLineStoreSamples];
extern float ZTable[kZTableSize];
// Valid indices are 0 to 25, so an index that comes from a command has to be checked against
// kTipPositions before use.
extern TipPosition tip_pos_list[kTipPositions];
extern int32_t gSpectVolActive;
extern int32_t gImageToIndexActive;
extern int32_t ReservedScanBufferSpace;
extern int32_t ReservedLinBufferSpace;

// Geometry.
float calc_x_position_in_dac_units(float distance);
float calc_y_position_in_dac_units(float distance);
float y_lookup(int32_t line);
void SetXYScanDAC(float x, float y, bool slope);
void MoveXYScanDAC(float x, float y, bool slope);
void UpdateXYPosition(bool slope);
void TipHome();
void prepare_for_scan();
void RestoreTipPosition();
void TurnOffScan();
// Both plots stamp their data with this and CurrentTipYPosition() at the moment of sending, so the
// position belongs to the end of a sweep or point and not to its start.
int32_t CurrentTipXPosition();
int32_t CurrentTipYPositionIgnoringHold();
int32_t CurrentTipYPosition();
int32_t ImageVScanDirection();

void HandleScanArea(const Command& command);
void HandleScanResolution(const Command& command);
void HandleScanParameter(const Command& command);
void HandleScanAngle(const Command& command);
void HandleTipMove(const Command& command);
void ScanBufferParameters(const Command& command);
void ScanZSlopes(float zSlopeX, float zSlopeY);

// Scan run.
void HandleBufferSources(const Command& command);
void HandleBufferDirections(const Command& command);
void HandleTipPositions(const Command& command);
void HandleCustomScanParameter(const Command& command);
void HandleCustomScanBuffer(const Command& command);
void HandleScan(const Command& command);
// Called once in each active pass of the main loop, ahead of the plot, meter and approach slices,
// so time spent here delays all of them.
void DoScanSlice();
// Comes last in the main loop's pass, so a scan started here gets its first DoScanSlice() in the
// next pass.
void CheckStartScan();
void DisableScan();
// The fast plot asks this when a mode 5 sweep without Z cycles ends: during a scan it refreshes
// the servo offset and releases the hold, otherwise it leaves both alone.
bool ScanIsInProgress();

// The scan engine's start-up values, set at every start of the main loop.
void InitScanEngine();

}  // namespace firmware
