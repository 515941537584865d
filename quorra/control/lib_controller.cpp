#include "control/lib_controller.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "app/progress_dlg.h"
#include "app/shell_state.h"
#include "control/acquisition_thread.h"
#include "control/acquisition_timers.h"
#include "control/controller_records.h"
#include "control/controller_state.h"
#include "control/services.h"
#include "control/setpoint_conversion.h"
#include "data/buffer_banks.h"
#include "data/settings_names.h"
#include "data/view_only_state.h"
#include "platform/cformat.h"
#include "platform/message_boxes.h"
#include "platform/message_dlg.h"
#include "platform/ui_calls.h"
#include "spectroscopy/spectroscopy_sweep_definition.h"

namespace quorra {

namespace {

template <typename T, size_t N>
T ToRecord(const WordRecord<N>& words)
{
  static_assert(sizeof(T) == N * 4, "library records are runs of 32-bit words");
  T record;
  std::memcpy(&record, words.words.data(), sizeof record);
  return record;
}

// The progress sink of the library's Open: each callback acts on the firmware progress dialog,
// on the thread that called Open.
void ConnectProgressSetRange(int32_t low, int32_t high)
{
  g_progressDlg.SetRange(low, high);
}
void ConnectProgressSetStep(int32_t step)
{
  g_progressDlg.SetStep(static_cast<float>(step));
}
void ConnectProgressSetPos(int32_t pos)
{
  g_progressDlg.SetPos(static_cast<float>(pos));
}
void ConnectProgressStepIt(int32_t amount)
{
  for (int32_t i = 0; i < amount; ++i) g_progressDlg.StepIt();
}
void ConnectProgressSetText(char* text)
{
  g_progressDlg.SetStatusText(text ? text : "");
}

// The library's controller kind for an interface and model; 0 when none is supported.
int32_t LibraryKind(int32_t interfaceType, int32_t model)
{
  if (interfaceType == 2 && model == 300) return ctPCLinkSoftBoot;
  if (interfaceType == 2 && model == 305) return ctPCLinkFlashBoot;
  if (interfaceType == 3) return ctUsb;
  if (interfaceType == 4) return ctDemo;
  return 0;
}

}  // namespace

bool BufferGateOpen(int buffer)
{
  return buffer >= 0 && buffer < kBufferRecordCount && g_bufferTable[buffer]->controller_enabled;
}

bool OnlineGateOpen()
{
  return g_viewMode.load() == 0;
}

// Bound while static objects are constructed, before the application starts; freed at exit.
CLibController g_libController;

CLibController::CLibController()
{
  binding.Load();
}

int32_t CLibController::Initialize(WindowHandle window)
{
  mainWindow = window;
  approachScriptPending = 1;
  {
    std::lock_guard<std::mutex> lock(m_dspMutex);
    m_dsp.isNew = m_dsp.length = m_dsp.overrun = m_dsp.kind = 0;
  }
  approachWave = 0;
  for (auto& table : approachWaveTable) std::fill(std::begin(table), std::end(table), 0u);
  reserved[0] = reserved[1] = 0;
  std::string folder = std::string(g_programFolder) + "Firmware/";
  binding.SetFirmwarePath(folder.data());
  return 1;
}

void CLibController::SendDSPCommand(const char* text)
{
  if (!OnlineGateOpen() || !text) return;
  if (std::strlen(text) > 120) return;  // the library's text commands are at most 120 characters
  binding.acq_send_DSP_command(text);
}

void CLibController::PositionTip(int32_t x, int32_t y, int32_t mode)
{
  if (!OnlineGateOpen()) return;
  const BufferRecord& b = CurrentRecord();
  x = std::clamp(x, 0, std::max(0, b.samples_x - 1));
  y = std::clamp(y, 0, std::max(0, b.samples_y - 1));
  binding.acq_position_tip(x, y, mode);
}

void CLibController::ArrangeBuffers()
{
  if (!OnlineGateOpen()) return;
  binding.acq_arrange_buffers(CurrentRecord().samples_x);
}

void CLibController::SetRelay(int32_t state)
{
  if (!OnlineGateOpen()) return;
  binding.acq_relay(state);
}

void CLibController::DefineSetpoint(int32_t buffer, float setpoint)
{
  if (!BufferGateOpen(buffer)) return;
  int32_t count = 0;
  float logarithm = 0.0f;
  if (setpoint != 0.0f) ConvertSetpointToDac(*g_bufferTable[buffer], count, logarithm, setpoint);
  binding.acq_def_single_par_int('l', count);
  DefineFloatParameter(buffer, 's', logarithm);
}

void CLibController::DefineTipPositions()
{
  if (!BufferGateOpen(g_currentBuffer)) return;
  const TipPositionList list = BuildTipPositions();
  TPoint points[26];
  static_assert(sizeof points == sizeof list.words);
  std::memcpy(points, list.words.data(), sizeof points);
  binding.acq_def_tippositions(points);
}

void CLibController::SetDac(int32_t output, float value)
{
  if (!BufferGateOpen(g_currentBuffer)) return;
  const BufferRecord& r0 = *g_bufferTable[0];
  const bool afm = r0.op_mode == 'A' && r0.sub_mode != 'M';
  const bool biasTarget = CurrentControllerSettingsInputs().biasTargetOption != 0;
  if ((output == 3 && (biasTarget || afm)) || (output == 8 && afm) || output == 9) value = -value;
  binding.acq_set_dac(static_cast<char>(output), value);
}

void CLibController::DefineDataSources()
{
  if (!BufferGateOpen(g_currentBuffer)) return;
  binding.acq_def_ds_list(ToRecord<TDSListDefinition>(BuildDataSourceList()));
}

void CLibController::DefineTest(int32_t test)
{
  if (!BufferGateOpen(g_currentBuffer)) return;
  binding.acq_def_test(static_cast<char>(test));
}

void CLibController::SendBufferParameters(int32_t buffer)
{
  if (!BufferGateOpen(buffer)) return;
  const ControllerSettingsInputs in = CurrentControllerSettingsInputs();
  binding.acq_send_parameter(ToRecord<TBufferParamsDefinition>(BuildBufferParameters(buffer, in)));
  for (const CalibrationCall& c : BuildCalibrationCalls(in)) binding.acq_calibrate(c.channel, c.offset, c.gain);
}

void CLibController::DefineApproach(int32_t direction, int32_t command)
{
  if (!BufferGateOpen(g_currentBuffer)) return;
  const ControllerSettingsInputs in = CurrentControllerSettingsInputs();
  binding.acq_def_iw(ToRecord<TApproachDefinition>(BuildApproachDefinition(direction, command, in)));
}

void CLibController::DefineNewScanArea(int32_t buffer, float a, float b, float c, float d)
{
  if (!BufferGateOpen(buffer)) return;
  binding.acq_def_new_scan_area(a, c, b, d);
}

void CLibController::DefineScan(int32_t command)
{
  // A later stop, start or prepare replaces a kept start, also one the gate holds back; new scan
  // parameters (-1) leave the state alone and so leave it kept, to go out with their overscan.
  if (command >= 0) {
    CancelRefusedScanStart();
  } else {
    std::lock_guard lock(m_keptMutex);
    m_kept.overscanX = g_scanSettings.OverscanXPrcnt;
    m_kept.overscanY = g_scanSettings.OverscanYPrcnt;
  }
  if (!BufferGateOpen(g_currentBuffer)) return;
  const bool start = command == 1 || command == 2;
  if (start) g_scanStartPending = 1;
  // The library refuses a start until it has read the end-of-scan reply of the scan before. The
  // frame-completed reply comes first, so the end-of-frame step may restart a series while that
  // reply still waits: that start is kept and the pump sends it as soon as it has taken the reply,
  // or the series would stop after one frame. Any other refused start (a second START while one
  // is on its way) is dropped, as the library answers it.
  const bool endOfFrameRestart = start && g_endOfFrameRestart;
  const KeptScanStart kept{command, g_scanSettings.OverscanXPrcnt, g_scanSettings.OverscanYPrcnt};
  const uint32_t repliesBefore = m_endOfScanReplies.load();
  if (binding.acq_def_scan(kept.command, kept.overscanX, kept.overscanY) != ceBusy || !endOfFrameRestart) return;
  {
    std::lock_guard lock(m_keptMutex);
    m_kept = kept;
  }
  // The pump may have taken the reply between the refusal and now and found nothing to send.
  if (m_endOfScanReplies.load() != repliesBefore) SendKeptScanStart(true);
}

void CLibController::CancelRefusedScanStart()
{
  std::lock_guard lock(m_keptMutex);
  m_kept.command = 0;
}

void CLibController::SendKeptScanStart(bool gateOpen)
{
  KeptScanStart kept;
  {
    std::lock_guard lock(m_keptMutex);
    kept = std::exchange(m_kept, KeptScanStart{});
  }
  if (kept.command == 0 || !gateOpen) return;
  g_scanStartPending = 1;
  // The library call is made outside the lock, which is never held across one.
  if (binding.acq_def_scan(kept.command, kept.overscanX, kept.overscanY) == ceBusy) {
    std::lock_guard lock(m_keptMutex);
    if (m_kept.command == 0) m_kept = kept;  // unless a later command has replaced it meanwhile
  }
}

void CLibController::DefineBoolParameter(int32_t id, int32_t value)
{
  // The electrochemistry cell word (19) switches the cell, which belongs to no buffer: it goes out
  // online also before any group is enabled, as the start-up sends it.
  if (id == 19 ? !OnlineGateOpen() : !BufferGateOpen(g_currentBuffer)) return;
  binding.acq_def_bool_single_par(id, id == 3 ? 0 : value);
}

void CLibController::DefineFloatParameter(int32_t buffer, int32_t letter, float value)
{
  if (!BufferGateOpen(buffer)) return;
  if (letter == 'f' || letter == 'n') {
    binding.acq_def_single_par_float(static_cast<char>(letter), 2.0f * value);
  } else if (letter == 't') {
    const bool biasTarget = CurrentControllerSettingsInputs().biasTargetOption != 0;
    const float dac = value * kBiasDacScale;
    if (!biasTarget) {
      SetDac(3, dac);
    } else if (g_bufferTable[buffer]->BiasAppliedTo == 1) {
      SetDac(3, 0.0f);
      SetDac(9, dac);
    } else {
      SetDac(3, dac);
      SetDac(9, 0.0f);
    }
  } else {
    binding.acq_def_single_par_float(static_cast<char>(letter), value);
  }
}

void CLibController::EnableData()
{
  if (!OnlineGateOpen()) return;
  binding.acq_enable_data();
}

void CLibController::DisableData()
{
  if (!OnlineGateOpen()) return;
  binding.acq_disable_data();
}

void CLibController::DefineSlowSpectroscopy(const SpectroscopySweepDefinition* definition)
{
  if (!BufferGateOpen(g_currentBuffer) || !definition) return;
  const ControllerSettingsInputs in = CurrentControllerSettingsInputs();
  const int32_t command = definition->command;
  const bool stm = g_bufferTable[0]->op_mode == 'S';
  control().PrepareSlowSweep(command, stm);
  binding.define_slow_spectroscopy_scan(ToRecord<TSlowPlotDefinition>(BuildSlowPlotDefinition(*definition, in)));
}

void CLibController::DefineSpectroscopy(const SpectroscopySweepDefinition* definition)
{
  if (!BufferGateOpen(g_currentBuffer) || !definition) return;
  const ControllerSettingsInputs in = CurrentControllerSettingsInputs();
  binding.define_spectr_scan(ToRecord<TFastPlotDefinition>(BuildFastPlotDefinition(*definition, in)));
}

void CLibController::CenterZ(int32_t a, int32_t b, int32_t, int32_t, int32_t, int32_t, int32_t)
{
  if (!BufferGateOpen(g_currentBuffer)) return;
  binding.center_z(a & 0xFF, b & 0xFF);
}

void CLibController::ApplyPulse(int32_t output, float duration, float amplitude, float dz)
{
  if (!BufferGateOpen(g_currentBuffer)) return;
  if (duration == 0.0f && amplitude == 0.0f && dz == 0.0f) return;
  const ControllerSettingsInputs in = CurrentControllerSettingsInputs();
  binding.def_pulse(ToRecord<TPulseTipDefinition>(BuildPulse(output, duration, amplitude, dz, in)));
}

void CLibController::ApplyZPulse(float duration, float dz)
{
  if (!BufferGateOpen(g_currentBuffer) || dz == 0.0f) return;
  binding.def_pulse(ToRecord<TPulseTipDefinition>(BuildZPulse(duration, dz)));
}

void CLibController::ApplyTipPulse(float duration, float amplitude)
{
  if (!BufferGateOpen(g_currentBuffer)) return;
  binding.def_pulse(ToRecord<TPulseTipDefinition>(BuildTipPulse(duration, amplitude)));
}

void CLibController::Close()
{
  binding.Close();
}

int32_t CLibController::Connect()
{
  auto goViewMode = [] {
    g_viewMode = 1;
    return -1;
  };
  // Without a controller nothing is opened, so the program must not count as online.
  if (g_controllerAbsent.load() == 1) return goViewMode();
  const int32_t kind = LibraryKind(g_interfaceType, g_controllerModel);
  if (kind == 0) {
    ShowWarning(nullptr, "Controller Type not supported, switching to VIEW mode.");
    g_controllerAbsent = 1;
    return goViewMode();
  }
  // A worker that left its loop when VIEW mode was entered must be gone before the library
  // is opened again.
  JoinAcquisitionThread();
  if (!g_progressDlg.IsCreated()) g_progressDlg.Create(mainWindow);
  if (!g_progressDlg.IsCreated()) return goViewMode();
  g_progressDlg.ShowWindow(true);
  g_progressDlg.SetWindowText("Tarvix Firmware Update");
  binding.SetConnectProgress(TConnectProgress{ConnectProgressSetRange, ConnectProgressSetStep, ConnectProgressSetPos,
                                              ConnectProgressStepIt, ConnectProgressSetText});
  const int32_t status = binding.Open(kind);
  g_progressDlg.ShowWindow(false);

  bool online = false;
  switch (status) {
    case ceOK:
      online = true;
      break;
    case ceFirmwareMissing:
      ShowWarning(nullptr, "Missing firmware file, continuing to run current firmware.");
      online = true;
      break;
    case ceBadValue:
      ShowWarning(nullptr, "Controller Type not supported, switching to VIEW mode.");
      g_acquisitionTimers.notReady = 1;
      break;
    case ceNotOpen:
    case ceRange:
      if (g_viewOnly != 1) {
        CMessageDlg& dlg = g_messageDlgs[kControllerMessageDlg];
        FormatCInto(dlg.m_text, sizeof dlg.m_text, "%s", "Controller not found, switching to VIEW mode.");
        dlg.DoModal();
      }
      g_acquisitionTimers.notReady = 1;
      break;
    case ceBusy:
      ShowWarning(nullptr, "Timeout waiting for controller, switching to VIEW mode.");
      g_acquisitionTimers.notReady = 1;
      break;
    case cePathTooLong:
      ShowWarning(nullptr, "Not enough memory to boot controller, switching to VIEW mode.");
      break;
    case ceUsbFirmwareWritten:
      ShowWarning(nullptr, "USB firmware updated.\nPlease turn Controller off - then on.\nThen restart this Program.");
      g_printAndExit = 1;  // no worker thread until the program is started again
      break;
    case ceNoDriverDevice:
      ShowWarning(nullptr, "Unable to open controller driver, switching to VIEW mode.");
      break;
    case ceBootHandshake:
      ShowWarning(nullptr, "Unable to boot controller, switching to VIEW mode.");
      break;
    default:
      ShowWarning(
          nullptr,
          FormatC("Encountered an error while connecting to controller %d, switching to VIEW mode.", status).c_str());
      break;
  }
  if (!online) return goViewMode();
  g_viewMode = 0;
  SendInitCommand();
  EnableData();
  return 0;
}

DspAnswer CLibController::ReadDspAnswer() const
{
  std::lock_guard<std::mutex> lock(m_dspMutex);
  return m_dsp;
}

void CLibController::ClearDspAnswer()
{
  std::lock_guard<std::mutex> lock(m_dspMutex);
  m_dsp.isNew = 0;
  m_dsp.overrun = 0;
}

void CLibController::StoreDspAnswer(int32_t kind, int32_t count, const char* bytes, int32_t available)
{
  std::lock_guard<std::mutex> lock(m_dspMutex);
  if (m_dsp.isNew == 0 && m_dsp.overrun == 0) {
    const int32_t elementSize = kind == 2 ? 2 : (kind == 3 || kind == 4) ? 4 : 1;
    int64_t byteCount = static_cast<int64_t>(std::max(count, 0)) * elementSize;
    // Only what the answer carries and the store holds is kept, in whole words. The reported
    // count is kept beside the stored one, so that a reader can tell a cut answer from a whole one.
    byteCount = std::min<int64_t>({byteCount, available, static_cast<int64_t>(sizeof m_dsp.data)});
    byteCount &= ~int64_t{3};
    std::memset(m_dsp.data, 0, sizeof m_dsp.data);
    std::memcpy(m_dsp.data, bytes, static_cast<size_t>(byteCount));
    m_dsp.kind = kind;
    m_dsp.length = count;
    m_dsp.stored = static_cast<int32_t>(byteCount / elementSize);
    m_dsp.overrun = 0;
  } else {
    m_dsp.overrun = m_dsp.isNew ? 1 : 0;
  }
  m_dsp.isNew = 1;
}

}  // namespace quorra
