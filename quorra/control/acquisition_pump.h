#pragma once
// Pieces of the reply pump (CLibController::ProcessReplies) that are worth reaching on their own.
#include <cstdint>

#include "control/services.h"
#include "tarvix.h"

namespace quorra {

struct PumpLineOptions;

// Real-time filtering of one scan line in place: the modulation scaling of the derivative data
// types, then the three-point smoothing and median walks of the buffer's options.
void FilterScanLine(const PumpLineOptions& buffer, int32_t* values, int n);

// Points of the scope trace inside the signal monitor's area for 50 scope samples.
struct ScopeScale {
  int32_t selector;  // the monitor's trace selector, '1' or '2'
  float scopeMult;
  float scopeOffset;
  float gain;        // input-stage gain of the current buffer
  bool afm;
  float conversCoeff;
};
void ComputeScopeTrace(const ScopeArea& area, const int16_t samples[50], const ScopeScale& scale,
                       int32_t points[50][2]);

// The current local date and time as the pump stamps them into acquired buffers.
struct AcquisitionStamp {
  char date[12];
  char time[12];
  double oleDate;
};
AcquisitionStamp CurrentAcquisitionStamp();

// A reply that an in-program driver has read and decoded: its effects as the pump's, followed by
// the end-of-pass work when the pump would run it after such a reply.
void ApplyDriverReply(const TControllerResponse& r);

// Approach state reported by the controller as the program keeps it.
int32_t MapApproachState(int32_t reported);

}  // namespace quorra
