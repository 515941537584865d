#pragma once
// Pieces of the reply pump (CLibController::ProcessReplies) that are worth reaching on their own.
#include <cstdint>
#include <functional>
#include <vector>

#include "control/private_message.h"
#include "control/services.h"
#include "tarvix.h"

namespace quorra {

class CControllerBase;
struct PumpLineOptions;

// Real-time filtering of one scan line in place: the modulation scaling of the derivative data
// types, then the three-point smoothing and median walks of the buffer's options.
void FilterScanLine(const PumpLineOptions& buffer, int32_t* values, int n);

// Points of the scope trace inside the signal monitor's area for 50 scope samples.
struct ScopeScale {
  int32_t selector;  // the monitor's trace selector, '1' or '2'
  float scopeMult;
  float scopeOffset;
  float gain;  // input-stage gain of the current buffer
  bool afm;
  float conversCoeff;
};
void ComputeScopeTrace(const ScopeArea& area, const int16_t samples[50], const ScopeScale& scale,
                       int32_t points[50][2]);
// The same scale for n samples whose points start at x and advance by step.
void ComputeScopeTracePoints(const ScopeArea& area, const int32_t* samples, int n, const ScopeScale& scale, float x,
                             float step, int32_t (*points)[2]);

// The current local date and time as the pump stamps them into acquired buffers.
struct AcquisitionStamp {
  char date[12];
  char time[12];
  double oleDate;
};
AcquisitionStamp CurrentAcquisitionStamp();

// What an in-program driver's loop leaves out of the pump's handling of a reply.
struct DriverReplyRules {
  bool forceSetpointStep = true;     // a meter's AC amplitude feeds the AC-AFM force set-point
  bool frameCompleteFlag = true;     // a completed frame raises g_frameComplete
  bool postApproachEvent = true;     // a changed approach state goes to the Buffer Assignment window
  bool completeCurveAtOnce = false;  // a stored curve runs the page's sweep-complete handling
                                     // itself instead of being announced with a message
  bool fullRefresh = true;           // the refresh after a scan-state change posts the caption redraw
                                     // (deferred action 4) and redraws the cross-section window
  bool setLiveLine = true;           // a scan line sets the live line number
  bool modulationScaling = true;     // lines of data types 3 and 4 are scaled by the modulation
  // The driver whose loop read the reply: what the reply makes the program send (the tip home
  // after a tilted scan) goes out on its own link, and the library's bookkeeping of end-of-scan
  // replies and of a scan start it refused is left alone.
  CControllerBase* driver = nullptr;
};
// What the driver's loop learns from a reply it handed over.
struct DriverReplyOutcome {
  bool approachEvent = false;  // the meter reply changed the approach state
  int32_t approachState = 0;
};
// A reply that an in-program driver has read and decoded: its effects as the pump's, less what
// `rules` leave out, followed by the end-of-pass work when the pump would run it after such a reply.
DriverReplyOutcome ApplyDriverReply(const TControllerResponse& r, const DriverReplyRules& rules = {});

// A scan line of 32-bit values (buffer, line number, values) stored as the pump stores a line:
// filtered by the buffer's options, the low 16 bits kept, the valid count raised.
void ApplyDriverScanLine(int32_t buffer, int32_t line, std::vector<int32_t> values, const DriverReplyRules& rules);
// The refresh that follows a changed scan or servo state (the pump's end-of-pass work for it).
void ApplyDriverStateRefresh(const DriverReplyRules& rules);

// UI thread: a slow-sweep point (wParam 1 and its six words) to the sweeping page, as the pump
// hands it over: to the point-spectroscopy page while it sweeps slowly, with words 4 and 5
// cleared unless `pointStep` is given, which then prepares the message in their place; else to
// the sweeping electrochemistry page, whose information record `lastFastSource` chooses.
void DeliverSlowPoint(PrivateMessage message, int32_t lastFastSource,
                      const std::function<void(PrivateMessage&)>& pointStep = {});

// UI thread: the meter reply's two electrochemistry monitor values into the live electrochemistry
// page, whose read-outs show them; nothing while that page does not exist.
void ShowElectrochemistryMonitors(float first, float second);

// Approach state reported by the controller as the program keeps it.
int32_t MapApproachState(int32_t reported);

}  // namespace quorra
