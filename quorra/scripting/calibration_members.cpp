// The scanner calibration as calibration scripts edit it: values of buffer record 0 copied into
// every live record, the working record of the setup sheet, the tabulation dialog and the update
// sequence that makes a new calibration take effect on the controller.
#include "control/controller_base.h"
#include "control/scan_parameter_handoff.h"
#include "data/buffer_banks.h"
#include "data/buffer_data.h"
#include "data/buffer_window_utils.h"
#include "data/cal_factor_tabulator.h"
#include "data/calibration_file.h"
#include "data/scan_parameter_sync.h"
#include "data/scan_settings.h"
#include "data/services.h"
#include "data/settings_names.h"
#include "data/setup_sheet.h"
#include "data/view_only_state.h"
#include "scripting/automation_object.h"
#include "scripting/script_ticker.h"
#include "spectroscopy/services.h"
#include "spectroscopy/spectroscopy_page.h"

namespace quorra::automation {

namespace {

// The calibration takes effect: scan ranges, the controller's parameters, the tip at the start
// of the scan and the z range of the current buffer follow the new values.
void RunUpdateCalibration()
{
  ClearControllerEnabledFlags();
  for (int i = 0; i < MaxBuffers; ++i) InitBufferScanRange(BufferAt(i));
  SyncGroupScanParameters();
  g_controller->SendBufferParameters(g_currentBuffer);
  SendBufferScanParameters(g_currentBuffer);
  g_controller->DefineDataSources();
  MoveTipToScanStart(g_currentBuffer);
  ComputeBufferZRange(CurrentRecord());
  UpdateScanControlWindow();
  CopyCalibrationToFileBlock(BufferAt(0));
}

template <int Index>
Value GetRecord0Calibration(MemberCall&)
{
  return Value::MakeSingle(BufferAt(0).calibration.values[Index]);
}
template <int Index>
void PutRecord0Calibration(MemberCall& c)
{
  BufferAt(0).calibration.values[Index] = c.Single(0);
  for (int i = 1; i < MaxBuffers; ++i) CopyBufferCalibration(BufferAt(0), BufferAt(i));
  MarkBuffersChanged(0, MaxBuffers - 1);  // every record describes its image otherwise now
  if (Index == kCalZSens) RunUpdateCalibration();
}

Value GetTipCalibration(MemberCall&)
{
  return Value::MakeSingle(CurrentRecord().calibration.values[kCalConversion]);
}
void PutTipCalibration(MemberCall& c)
{
  // The records taking the coefficient describe their images otherwise now.
  if (g_viewOnly) {
    CurrentRecord().calibration.values[kCalConversion] = c.Single(0);
    MarkBuffersChanged(g_currentBuffer, g_currentBuffer);
  } else {
    for (int i = 0; i < MaxBuffers; ++i) BufferAt(i).calibration.values[kCalConversion] = c.Single(0);
    MarkBuffersChanged(0, MaxBuffers - 1);
  }
  spectroscopy().UpdateCalibration(kSpsSlot);
  spectroscopy().UpdateScaleFactors(kSpsSlot);
  spectroscopy().RefreshPage(kSpsSlot);
  g_settingsChanged |= kCalibrationChanged;
}

Value GetCalFirstorder(MemberCall&)
{
  return Value::MakeSingle(float(g_calFactorTabulator.m_firstOrderResult));
}
Value GetCalSecondorder(MemberCall&)
{
  return Value::MakeSingle(float(g_calFactorTabulator.m_secondOrderResult));
}
void IgnoreReadOnly(MemberCall&) {}

Value CallUpdateCalibration(MemberCall&)
{
  RunUpdateCalibration();
  return Value::MakeBool(true);
}

Value CallUseCalibration(MemberCall&)
{
  // The working record is taken whole, except for the sample memory and its geometry, which stay
  // record 0's own: the working copy may name a block since freed or reallocated, and taking it
  // would lose record 0's samples.
  BufferRecord& r0 = BufferAt(0);
  uint16_t* const samples = r0.samples;
  void* const handle = r0.samples_handle;
  const int32_t columns = r0.samples_x, rows = r0.samples_y;
  const int32_t drawn = r0.drawn_count, valid = LoadValidCount(r0);
  r0 = g_setupRecord;
  r0.samples = samples;
  r0.samples_handle = handle;
  r0.samples_x = columns;
  r0.samples_y = rows;
  r0.drawn_count = drawn;
  StoreValidCount(r0, valid);
  MarkBuffersChanged(0, 0);  // record 0 describes its image otherwise now
  CopyCalibrationToFileBlock(g_setupRecord);
  return Value::MakeBool(true);
}

Value CallSaveCalibration(MemberCall&)
{
  SaveCalibrationFile(BufferAt(0), g_scanSettings, g_settingsFileNames.scannerCalibration);
  return Value::MakeBool(true);
}

Value CallEnterCalibrationFactors(MemberCall& c)
{
  // Per axis and order: the first-order sensitivity, then its two tabulated factors.
  constexpr int kFields[12] = {kCalXSens0, 27, 28, kCalXSens1, 29, 30, kCalYSens0, 31, 32, kCalYSens1, 33, 34};
  for (size_t i = 0; i < 12; ++i) g_setupRecord.calibration.values[kFields[i]] = c.Single(i);
  data().CalFactorListsChanged();
  return {};
}

Value CallShowCalibrationWindow(MemberCall& c)
{
  const std::string text = c.Ansi(0);
  return Value::MakeShort(int16_t(data().RunCalFactorTabulator(text.c_str(), c.Short(1), c.Short(2), c.Short(3))));
}

constexpr MemberHandler kCalibrationMembers[] = {
    {16, GetRecord0Calibration<kCalXSens0>, PutRecord0Calibration<kCalXSens0>, nullptr},
    {17, GetRecord0Calibration<kCalYSens0>, PutRecord0Calibration<kCalYSens0>, nullptr},
    {18, GetRecord0Calibration<kCalXSens1>, PutRecord0Calibration<kCalXSens1>, nullptr},
    {19, GetRecord0Calibration<kCalYSens1>, PutRecord0Calibration<kCalYSens1>, nullptr},
    {20, GetRecord0Calibration<kCalHysteresisX>, PutRecord0Calibration<kCalHysteresisX>, nullptr},
    {21, GetRecord0Calibration<kCalHysteresisY>, PutRecord0Calibration<kCalHysteresisY>, nullptr},
    {34, GetCalFirstorder, IgnoreReadOnly, nullptr},
    {35, GetCalSecondorder, IgnoreReadOnly, nullptr},
    {60, GetTipCalibration, PutTipCalibration, nullptr},
    {72, GetRecord0Calibration<kCalZSens>, PutRecord0Calibration<kCalZSens>, nullptr},
    {113, nullptr, nullptr, CallUpdateCalibration},
    {114, nullptr, nullptr, CallUseCalibration},
    {115, nullptr, nullptr, CallSaveCalibration},
    {148, nullptr, nullptr, CallEnterCalibrationFactors},
    {149, nullptr, nullptr, CallShowCalibrationWindow},
};

}  // namespace

std::span<const MemberHandler> CalibrationMemberHandlers()
{
  return kCalibrationMembers;
}

}  // namespace quorra::automation
