// Scan definition and control: the scan geometry and options of the current buffer and the live
// scan settings, starting and stopping scans, and placing the tip in the scan area. Setters take
// the same paths as the Scan page's controls, so the pages and the controller follow.
#include <cmath>

#include "control/advanced_scan_logic.h"
#include "control/buffer_assign_panel.h"
#include "control/controller_base.h"
#include "control/controller_state.h"
#include "control/group_enable.h"
#include "control/scan_area.h"
#include "control/scan_page_logic.h"
#include "control/scan_start.h"
#include "control/services.h"
#include "data/buffer_banks.h"
#include "data/buffer_window_utils.h"
#include "data/view_only_state.h"
#include "platform/window_registry.h"
#include "scripting/automation_object.h"
#include "spectroscopy/spectroscopy_page.h"

namespace quorra::automation {

namespace {

void PutReadOnlyScan(MemberCall&) {}

// The setters that are the Scan page's commands do nothing while the page has not been created.
bool HasScanPage()
{
  return RegisteredWindow(WindowId::ScanPage) != nullptr;
}

Value GetScanLengthXnm(MemberCall&)
{
  return Value::MakeSingle(CurrentRecord().length_x);
}
void PutScanLengthXnm(MemberCall& c)
{
  if (!HasScanPage()) return;
  SetScanLength(g_currentBuffer, c.Single(0));
  control().RefreshScanControlPages();
}

Value GetScanLengthYnm(MemberCall&)
{
  return Value::MakeSingle(CurrentRecord().length_y);
}
void PutScanLengthYnm(MemberCall& c)
{
  if (!HasScanPage()) return;
  if (CurrentRecord().square_scan == 0)
    SetScanLengthY(g_currentBuffer, c.Single(0));
  else
    SetScanLength(g_currentBuffer, c.Single(0));
  control().RefreshScanControlPages();
}

void PutScanLengthSquareNm(MemberCall& c)
{
  if (!HasScanPage()) return;
  CurrentRecord().square_scan = 1;
  PutScanLengthXnm(c);
}

Value GetScanLinesPerSecond(MemberCall&)
{
  return Value::MakeSingle(CurrentRecord().line_freq);
}
void PutScanLinesPerSecond(MemberCall& c)
{
  if (!HasScanPage()) return;
  SetScanSpeed(g_currentBuffer, c.Single(0));
  control().RefreshScanControlPages();
}

Value GetScanRotation(MemberCall&)
{
  return Value::MakeSingle(CurrentRecord().scan_rot);
}
void PutScanRotation(MemberCall& c)
{
  if (!HasScanPage()) return;
  SetScanRotation(g_currentBuffer, c.Single(0));
  control().RefreshScanControlPages();
}

Value GetOverscanX(MemberCall&)
{
  return Value::MakeSingle(g_scanSettings.OverscanXPrcnt);
}
Value GetOverscanY(MemberCall&)
{
  return Value::MakeSingle(g_scanSettings.OverscanYPrcnt);
}
void PutOverscan(float& field, float v)
{
  if (v >= 0.0f && v <= 10.0f) field = v;
}
void PutOverscanX(MemberCall& c)
{
  PutOverscan(g_scanSettings.OverscanXPrcnt, c.Single(0));
}
void PutOverscanY(MemberCall& c)
{
  PutOverscan(g_scanSettings.OverscanYPrcnt, c.Single(0));
}

// The origin in the Scan page's units times the buffer's scale factor; a factor of 0 (a buffer
// never calibrated) gives 0 and moves nothing.
double OriginUnits(bool xAxis)
{
  const ScanOrigin o = ScanOriginOf(g_currentBuffer);
  return xAxis ? o.x : o.y;
}
float ScaleFactor(bool xAxis)
{
  return xAxis ? CurrentRecord().x_unit_factor : CurrentRecord().y_unit_factor;
}

Value GetOrigin(bool xAxis)
{
  const float f = ScaleFactor(xAxis);
  if (f == 0.0f || !std::isfinite(f)) return Value::MakeSingle(0.0f);
  return Value::MakeSingle(float(OriginUnits(xAxis) * f));
}
void MoveOriginTo(bool xAxis, float v)
{
  const float f = ScaleFactor(xAxis);
  if (f == 0.0f || !std::isfinite(f)) return;
  const float d = float(v / f - OriginUnits(xAxis));
  control().MoveScanArea(g_currentBuffer, xAxis ? d : 0.0f, xAxis ? 0.0f : d, 1, 1, 0);
}
Value GetScanOriginXnm(MemberCall&)
{
  return GetOrigin(true);
}
Value GetScanOriginYnm(MemberCall&)
{
  return GetOrigin(false);
}
void PutScanOriginXnm(MemberCall& c)
{
  MoveOriginTo(true, c.Single(0));
}
void PutScanOriginYnm(MemberCall& c)
{
  MoveOriginTo(false, c.Single(0));
}
Value CallMoveScanOriginXnm(MemberCall& c)
{
  MoveOriginTo(true, GetOrigin(true).number + c.Single(0));
  return Value::MakeBool(true);
}
Value CallMoveScanOriginYnm(MemberCall& c)
{
  MoveOriginTo(false, GetOrigin(false).number + c.Single(0));
  return Value::MakeBool(true);
}

Value CallMaximizeScanArea(MemberCall&)
{
  if (!HasScanPage()) return {};
  UseFullRange(g_currentBuffer);
  control().RefreshScanControlPages();
  return {};
}
Value CallUpdateScanControlWindow(MemberCall&)
{
  UpdateScanControlWindow();
  return {};
}

Value GetSquareScan(MemberCall&)
{
  return Value::MakeBool(int8_t(CurrentRecord().square_scan) != 0);
}
void PutSquareScan(MemberCall& c)
{
  // The page's square command inverts the byte back and squares the area when it becomes 1.
  CurrentRecord().square_scan = c.Bool(0) ? 0 : 1;
  if (!g_viewOnly) ToggleScanSquare();
  control().RefreshScanControlPages();
}

Value GetScanUp(MemberCall&)
{
  return Value::MakeBool(CurrentRecord().nextscan_dir == 0);
}
void PutScanUp(MemberCall& c)
{
  if (!HasScanPage()) return;
  SetNextScanDirection(c.Bool(0) ? 0 : 1);
  control().ShowScanDirection(g_currentBuffer);
}

Value GetToggle(MemberCall&)
{
  return Value::MakeBool(g_scanSettings.up_dwn_toggle != 0);
}
void PutToggle(MemberCall& c)
{
  // The flag is set inverted for the page's command to invert it back and send it.
  if (!HasScanPage()) return;
  g_scanSettings.up_dwn_toggle = c.Bool(0) ? 0 : 1;
  ToggleScanDirection();
}

Value GetSingleScan(MemberCall&)
{
  return Value::MakeBool(g_scanSettings.SingleScan != 0);
}
void PutSingleScan(MemberCall& c)
{
  g_scanSettings.SingleScan = c.Bool(0) ? 1 : 0;
  if (HasScanPage() && !g_viewOnly) {
    SetScanPreset(c.Bool(0) ? 1 : -1);
    control().RefreshScanControlPages();
  }
}

Value GetNrScans(MemberCall&)
{
  return Value::MakeShort(int16_t(g_scanSettings.ScanPreset));
}
void PutNrScans(MemberCall& c)
{
  const int n = c.Short(0);
  if (n == 0 || n < -1) return;
  g_scanSettings.SingleScan = n == 1 ? 1 : 0;
  g_scanSettings.ScanPreset = n;
  control().RefreshScanControlPages();
}

// The flags of the "Buffer++" and "Revolve" boxes, however they were set; a script ticks the box
// itself, so the window's handler (with its view-only guard) does what a click would.
Value GetIncrementBuffers(MemberCall&)
{
  return Value::MakeBool(g_scanSettings.incr_scan_buf != 0);
}
void PutIncrementBuffers(MemberCall& c)
{
  control().SetPageCheckBox(int(WindowId::BufferAssignment), 164, c.Bool(0));
}
Value GetRevolveBuffers(MemberCall&)
{
  return Value::MakeBool(g_scanSettings.revolve_buf != 0);
}
void PutRevolveBuffers(MemberCall& c)
{
  control().SetPageCheckBox(int(WindowId::BufferAssignment), 165, c.Bool(0));
}

Value GetScanInProgress(MemberCall&)
{
  return Value::MakeBool(LoadScanning() != 0);
}
Value GetLiveScan(MemberCall&)
{
  return Value::MakeBool(!g_viewOnly);
}

Value CallStartSPMScan(MemberCall& c)
{
  if (LoadScanning()) return Value::MakeBool(true);
  const int started = StartScan(ScanNew);
  // The script waits a second for the scan to get going; the program itself never stops.
  c.HoldReplyFor(1000);
  return Value::MakeBool(started != 0);
}
Value CallStopSPMScan(MemberCall&)
{
  return Value::MakeBool(StopScan(1) != 0);
}

// Places the tip on sample (i, j) of the current buffer: false off the buffer, while scanning,
// with high voltage off or when the current group is not live on the controller.
Value PositionTipAt(double i, double j, bool jump)
{
  const BufferRecord& r = CurrentRecord();
  if (!std::isfinite(i) || !std::isfinite(j) || i < 0 || j < 0 || i >= r.samples_x || j >= r.samples_y)
    return Value::MakeBool(false);
  if (LoadScanning() || !g_highVoltageOn || !GroupIsControllerEnabled(g_currentBuffer) || !g_controller)
    return Value::MakeBool(false);
  g_controller->PositionTip(int32_t(i), int32_t(j), jump ? 0 : 2);
  return Value::MakeBool(true);
}

Value CallPositionTipByIndex(MemberCall& c)
{
  return PositionTipAt(c.Short(0), c.Short(1), c.Bool(2));
}

Value CallPositionTipByNm(MemberCall& c)
{
  const BufferRecord& r = CurrentRecord();
  // A zero scan length has no sample positions.
  if (r.length_x == 0.0f || r.length_y == 0.0f) return Value::MakeBool(false);
  return PositionTipAt(std::trunc(c.Single(0) / r.length_x * r.samples_x),
                       std::trunc(c.Single(1) / r.length_y * r.samples_y), c.Bool(2));
}

Value CallPositionTipByVolt(MemberCall& c)
{
  const BufferRecord& r = CurrentRecord();
  if (r.length_x == 0.0f || r.length_y == 0.0f) return Value::MakeBool(false);
  const float* cal = r.calibration.values;
  const double x = c.Single(0), y = c.Single(1);
  const double i = (cal[kCalXSens0] + cal[kCalXSens1] * x) * x * 0.1 / r.length_x * r.samples_x;
  const double j = (cal[kCalYSens0] + cal[kCalYSens1] * y) * y * 0.1 / r.length_y * r.samples_y;
  return PositionTipAt(std::trunc(i), std::trunc(j), c.Bool(2));
}

Value CallScanToIndex(MemberCall& c)
{
  if (!g_highVoltageOn || !g_controller) return Value::MakeShort(-1);
  g_storedPoints[0] = {c.Long(0), c.Long(1)};
  g_controller->DefineTipPositions();
  g_controller->DefineScan(2);
  return Value::MakeShort(0);
}

Value CallPrepareIndexedScan(MemberCall&)
{
  if (!g_highVoltageOn || !g_controller) return Value::MakeShort(-1);
  if (g_viewOnly) return Value::MakeShort(-2);
  g_controller->DefineScan(3);
  return Value::MakeShort(0);
}

Value GetScanLeftToRight(MemberCall&)
{
  return Value::MakeBool(CurrentRecord().next_collect_mode == 1);
}
// As the Buffer Assignment window's "Right (->)" and "Left (<-)" buttons.
void PutScanLeftToRight(MemberCall& c)
{
  if (RegisteredWindow(WindowId::BufferAssignment)) OnScanDirection(c.Bool(0) ? 1 : 2);
}

constexpr MemberHandler kScanMembers[] = {
    {8, GetScanLengthXnm, PutScanLengthXnm, nullptr},
    {9, GetScanLengthYnm, PutScanLengthYnm, nullptr},
    {10, GetScanLinesPerSecond, PutScanLinesPerSecond, nullptr},
    {13, GetToggle, PutToggle, nullptr},
    {14, GetSingleScan, PutSingleScan, nullptr},
    {15, GetScanInProgress, PutReadOnlyScan, nullptr},
    {22, GetSquareScan, PutSquareScan, nullptr},
    {23, GetScanUp, PutScanUp, nullptr},
    {24, GetScanLeftToRight, PutScanLeftToRight, nullptr},
    {25, GetScanRotation, PutScanRotation, nullptr},
    {26, GetIncrementBuffers, PutIncrementBuffers, nullptr},
    {27, GetRevolveBuffers, PutRevolveBuffers, nullptr},
    {36, GetOverscanX, PutOverscanX, nullptr},
    {37, GetOverscanY, PutOverscanY, nullptr},
    {43, GetScanLengthXnm, PutScanLengthSquareNm, nullptr},
    {46, GetScanOriginXnm, PutScanOriginXnm, nullptr},
    {47, GetScanOriginYnm, PutScanOriginYnm, nullptr},
    {69, GetLiveScan, PutReadOnlyScan, nullptr},
    {79, GetNrScans, PutNrScans, nullptr},
    {117, nullptr, nullptr, CallMaximizeScanArea},
    {118, nullptr, nullptr, CallUpdateScanControlWindow},
    {150, nullptr, nullptr, CallStartSPMScan},
    {151, nullptr, nullptr, CallStopSPMScan},
    {157, nullptr, nullptr, CallPositionTipByIndex},
    {158, nullptr, nullptr, CallPositionTipByNm},
    {159, nullptr, nullptr, CallMoveScanOriginYnm},
    {160, nullptr, nullptr, CallMoveScanOriginXnm},
    {164, nullptr, nullptr, CallScanToIndex},
    {165, nullptr, nullptr, CallPrepareIndexedScan},
    {213, nullptr, nullptr, CallPositionTipByVolt},
};

}  // namespace

std::span<const MemberHandler> ScanMemberHandlers()
{
  return kScanMembers;
}

}  // namespace quorra::automation
