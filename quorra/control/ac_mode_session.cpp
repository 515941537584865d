/*
 * Drives the AC-mode controller for the spectroscopy page and turns its events into stored points,
 * state changes and messages. StartSweep only notes the request in m_pending; the timer tick moves
 * it to m_active and starts the device, and each point event then stores one value until done
 * reaches points. While points come in, m_state is idle, and the count in m_active alone tells
 * that a sweep runs. A stop aborts a busy device, whose ready event leads to the tick that
 * restores the frequency; SaveFrequency must have succeeded before for that to have an effect.
 */
#include "control/ac_mode_session.h"

#include <cstdio>
#include <string>

#include "app/file_list_commands.h"
#include "commands/unsaved_work.h"
#include "control/controller_base.h"
#include "data/ac_mode_values.h"
#include "data/buffer_banks.h"
#include "data/deferred_action.h"
#include "data/preference_sets.h"
#include "data/scan_settings.h"
#include "data/settings_names.h"
#include "platform/message_boxes.h"
#include "spectroscopy/services.h"
#include "spectroscopy/spectroscopy_page.h"

namespace quorra {

namespace {

constexpr const char* kAcModePlot = "AFM ACmode Frequency Plot";
constexpr const char* kFrequencyPlotAction = "Open the frequency plot";

// Runs one call into the controller; an error it raises ends only that call.
template <typename Call>
bool Guarded(Call&& call)
{
  // Only AcModeControlError is caught; other exceptions pass through. When several calls share one
  // guard, the first error skips the rest of them.
  try {
    call();
    return true;
  } catch (const AcModeControlError&) {
    return false;
  }
}

bool BufferZeroIsAcAfm()
{
  const BufferRecord* b = g_bufferTable[0];
  return b && b->op_mode == 'A' && b->sub_mode == 'M';
}

std::string PlotLoadMessage(int result, const std::string& path)
{
  char text[1024];
  // Codes without a text of their own end in the default, which shows the number. A path too long
  // for the buffer is cut off by snprintf.
  switch (result) {
    case -2:
      std::snprintf(text, sizeof text, "Operation Aborted: Attempting to load AFM SPS file\n%s\n into STM environment.",
                    path.c_str());
      break;
    case -3:
      std::snprintf(text, sizeof text, "Operation Aborted: Attempting to load STM SPS file\n%s\ninto AFM environment.",
                    path.c_str());
      break;
    case -4:
      return "Parameters in file don't match currently used ones.";
    case -6:
      return "Operation Aborted: Unable to read profile file";
    case -8:
      return "Operation Aborted: Scanner parameter in spectroscopy file\ndiffer from currently used scanner.";
    case -10:
      return "Operation Aborted: SPS file has been tampered with and is unreadable.";
    case -11:
      return "Operation Aborted: SPS file has invalid software format.";
    default:
      std::snprintf(text, sizeof text, "Operation Aborted: Unable to load %s. Error: %i", path.c_str(), result);
      break;
  }
  return text;
}

}  // namespace

const char* AcModeFrequencyPlotName(char opMode, char subMode)
{
  // The sub mode counts only for 'A': 'A' with 'M' gives the ACmode plot, 'A' with another sub
  // mode the AFM plot, and any other mode the STM plot.
  if (opMode == 'A') return subMode == 'M' ? kAcModePlot : "AFM Frequency Plot";
  return "STM Frequency Plot";
}

AcModeSession::AcModeSession(AcModeController& controller, AcModeHost& host) : m_controller(controller), m_host(host)
{
  // The controller keeps a bare pointer, which the destructor takes back. Controller and host are
  // held by reference and must outlive the session.
  m_controller.SetSink(this);
}

AcModeSession::~AcModeSession()
{
  m_controller.SetSink(nullptr);
}

bool AcModeSession::SweepRunning() const
{
  // A requested sweep and an unfinished abort count as running, although no point is being stored;
  // the wait for the frequency restore does not.
  return m_state == kAcSweepStartDue || m_state == kAcSweepWaitReady || m_state == kAcSweepAborting ||
         m_active.done < m_active.points;
}

void AcModeSession::Connect()
{
  const bool showProgress = !m_connected;
  // The 18 steps are 8 settings, 7 of the 8 thresholds and 3 around the mode switches and the two
  // open calls; a new setting with its own step must raise this number.
  if (showProgress) m_host.ShowProgress(18, "Connecting AC-mode controller ...");
  const AcModeValues& v = g_acModeValues;
  // Each property has its own guard, so one the device rejects does not keep the others from being
  // written. The casts at the calls choose the variant type the property expects.
  auto set = [this](int id, AcModeValue value) { Guarded([&] { m_controller.SetProperty(id, value); }); };
  auto step = [this] { m_host.StepProgress(); };
  set(kAcPort, v.port), step();
  set(kAcMacMode, v.macFlag != 0), step();
  set(kAcFrequency, static_cast<int32_t>(v.frequency)), step();
  set(kAcDrive, v.driveAmplitude), step();
  set(kAcPhaseGain, static_cast<int16_t>(static_cast<int32_t>(v.phaseGain))), step();
  set(kAcPhaseOffset, v.phaseOffset), step();
  set(kAcFrequencyIncrement, static_cast<int32_t>(v.frequencyIncrement)), step();
  set(kAcDriveIncrement, v.driveIncrement), step();
  for (int t = 0; t < 8; ++t) {
    set(kAcThreshold60 + t, v.thresholds[t]);
    if (t < 7) step();
  }
  const bool ac = BufferZeroIsAcAfm();
  set(kAcMode, ac);
  set(kAcDriveOn, ac);
  step();
  if (!m_connected) Guarded([&] { m_controller.Invoke(kAcPrepareOpen); });
  step();
  Guarded([&] { m_controller.Invoke(kAcOpen); });
  step();
  m_host.MakeNotTopmost();

  if (showProgress) {
    // The controller answers a connect with its own event; give it a bounded time to do so.
    for (int waited = 0; !m_connected && waited < kConnectWaitMs; waited += 10) {
      // The connected event arrives inside Poll and sets m_connected, which ends the loop. Only
      // the pauses are counted, 200 of 10 ms, so slow polls lengthen the wait.
      Guarded([&] { m_controller.Poll(); });
      if (!m_connected) m_host.Pause(10);
    }
    if (!m_connected) {
      ++m_failures;
      m_host.FlashProgressFailure();
      // The fourth failure turns the AC-mode setting off and starts the count again.
      if (m_failures >= 4) {
        ShowWarning(nullptr, "Connect to AC-mode controller failed 4 times.\nDisabling AC-mode controller.");
        g_scanSettings.ACmode_enable = 0;
        m_failures = 0;
      }
    }
  }
  m_host.HideProgress();
}

int AcModeSession::ReadParameters()
{
  AcModeValues& v = g_acModeValues;
  auto number = [this](int id) { return AcModeNumber(m_controller.GetProperty(id)); };
  // One guard covers all reads: after an error the fields already read keep their new values, the
  // rest keep the old ones, and the result is -1.
  const bool ok = Guarded([&] {
    v.frequency = static_cast<float>(number(kAcFrequency));
    v.driveAmplitude = static_cast<float>(number(kAcDrive));
    v.phaseGain = static_cast<float>(number(kAcPhaseGain));
    v.phaseOffset = static_cast<float>(number(kAcPhaseOffset));
    v.frequencyIncrement = static_cast<float>(number(kAcFrequencyIncrement));
    v.driveIncrement = static_cast<float>(number(kAcDriveIncrement));
    v.port = static_cast<int16_t>(number(kAcPort));
    for (int t = 0; t < 8; ++t) v.thresholds[t] = static_cast<int32_t>(number(kAcThreshold60 + t));
    v.macFlag = static_cast<int32_t>(number(kAcMacMode));
  });
  return ok ? 0 : -1;
}

void AcModeSession::SaveFrequency()
{
  // Cleared first, so that after a failed read RestoreFrequency writes nothing instead of an older
  // frequency.
  m_savedValid = false;
  Guarded([&] {
    m_savedFrequency = static_cast<float>(AcModeNumber(m_controller.GetProperty(kAcFrequency)));
    m_savedValid = true;
  });
}

void AcModeSession::RestoreFrequency()
{
  if (m_savedValid) Guarded([&] { m_controller.SetProperty(kAcFrequency, static_cast<int32_t>(m_savedFrequency)); });
}

void AcModeSession::SetSwitches(bool on)
{
  Guarded([&] {
    m_controller.SetProperty(kAcMode, on);
    m_controller.SetProperty(kAcDriveOn, on);
  });
}

void AcModeSession::StartSweep(float start, float end, int points, float /*timePerPoint*/, int command, char inputDigit,
                               int buffer)
{
  if (command == 1) {
    if (!m_connected) {
      m_host.KillTimer();
      ShowError(nullptr, "AC mode controller not connected");
      return;
    }
    if (points < 2) {
      // A sweep needs two points for its step; the page is told that nothing runs.
      spectroscopy().EndAcSweep(0);
      return;
    }
    // The step spans points - 1 intervals: 100000 to 200000 in 5 points gives 25000. The request
    // waits in m_pending because m_active may still belong to the sweep before it.
    m_pending = {(end - start) / static_cast<float>(points - 1), start, end, points, 0, inputDigit, buffer};
    bool busy = false;
    Guarded([&] { busy = std::get<bool>(m_controller.GetProperty(kAcBusy)); });
    // A busy device must report ready before the new sweep may start; otherwise the tick in 10 ms
    // starts it. This also replaces an aborting state, so the ready event then leads to the new
    // sweep and not to the restore.
    m_state = busy ? kAcSweepWaitReady : kAcSweepStartDue;
    m_host.StartTimer(10);
    return;
  }
  m_host.KillTimer();
  bool busy = false;
  Guarded([&] { busy = std::get<bool>(m_controller.GetProperty(kAcBusy)); });
  if (busy) {
    Guarded([&] { m_controller.Invoke(kAcAbortSweep); });
    // Aborting is kept until the ready event comes, even if the device no longer reads busy,
    // because that event moves the state on to the restore.
    m_state = kAcSweepAborting;
  } else if (m_state != kAcSweepAborting) {
    m_state = kAcSweepIdle;
  }
  // Marks all points as done, so late point events are no longer stored. The tick after 1000 ms
  // restores the frequency if the ready event has come by then.
  FinishActiveSweep();
  m_host.StartTimer(1000);
}

void AcModeSession::OnTimer()
{
  switch (m_state) {
    case kAcSweepRestore:
      m_host.KillTimer();
      RestoreFrequency();
      m_state = kAcSweepIdle;
      break;
    // Returns without stopping the timer, so that a later tick finds the start due once the ready
    // event has changed the state.
    case kAcSweepWaitReady:
      return;
    case kAcSweepStartDue: {
      m_host.KillTimer();
      m_active = m_pending;
      // Must leave the start-due state before the device starts, since point events are not stored
      // in that state.
      m_state = kAcSweepIdle;
      bool started = false;
      Guarded([&] {
        m_controller.SetProperty(kAcSweepStart, static_cast<int32_t>(m_active.start));
        m_controller.SetProperty(kAcSweepEnd, static_cast<int32_t>(m_active.end));
        m_controller.SetProperty(kAcSweepIntervals, m_active.points - 1);
        // The low two bits of the digit character give the sweep kind: '1' is 0x31 and gives 1,
        // '2' gives 2. An error in any of these calls leaves started false.
        started = m_controller.Invoke(kAcStartSweep, static_cast<int16_t>(m_active.inputDigit & 3));
      });
      if (!started) {
        ShowWarning(nullptr, "Unable to start sweep.");
        FinishActiveSweep();
        spectroscopy().EndAcSweep(0);
      }
      break;
    }
    default:
      m_host.KillTimer();
      break;
  }
  Guarded([&] { m_controller.Invoke(m_active.inputDigit == '1' ? kAcSweepStepInput1 : kAcSweepStepOther); });
}

void AcModeSession::CopyFrequencyLimits()
{
  int32_t low = 0, high = 0;
  // If either limit cannot be read, the page keeps its range. Hz become kHz: 1000 and 500000 turn
  // into 1 and 500.
  if (!Guarded([&] {
        low = static_cast<int32_t>(AcModeNumber(m_controller.GetProperty(kAcLowestFrequency)));
        high = static_cast<int32_t>(AcModeNumber(m_controller.GetProperty(kAcHighestFrequency)));
      }))
    return;
  spectroscopy().LimitAcFrequencyRange(0, low < high, low / 1000.0f, high / 1000.0f);
}

bool AcModeSession::OnAcModeEvent(int event, float value, int32_t id, int32_t word)
{
  switch (event) {
    case kAcEventPoint:
    case kAcEventPoint2: {
      if (!spectroscopy().IsAcFrequencySweep(0)) break;
      AcModeSweep& a = m_active;
      if (m_state != kAcSweepStartDue && m_state != kAcSweepWaitReady && a.done < a.points) {
        // Counted before the store, because a stop from inside the store sets done to points and a
        // later increment would run past it. With start 100000 and step 25000, index 2 is stored
        // at 150000.
        const int index = a.done++;
        // Storing the last point may stop the page's sweep, which finishes this one.
        spectroscopy().StoreAcSweepPoint(0, a.buffer, index, static_cast<float>(index) * a.step + a.start, value);
        if (a.done < a.points) {
          spectroscopy().ShowLiveSweepValues(0, (static_cast<float>(a.done) * a.step + a.start) / 1000.0f, value);
          break;
        }
      }
      Guarded([&] { m_shownKhz = static_cast<float>(AcModeNumber(m_controller.GetProperty(kAcFrequency))) / 1000.0f; });
      spectroscopy().ShowLiveSweepValues(0, m_shownKhz, value);
      // Outside a sweep this keeps the live reading going: the tick invokes the step method again,
      // and the next point event arms the next tick.
      m_host.StartTimer(1000);
      break;
    }
    case kAcEventReady:
      // Only the state changes here; the restore or the start itself is done by the next timer
      // tick. In other states the event has no effect.
      if (m_state == kAcSweepAborting)
        m_state = kAcSweepRestore;
      else if (m_state == kAcSweepWaitReady)
        m_state = kAcSweepStartDue;
      break;
    case kAcEventLost:
      ShowWarning(nullptr,
                  "Connection to ACmode controller lost!\nPlease check AC mode controller and\npress 'connect' button "
                  "in 'AC Mode controls' window.");
      FinishActiveSweep();
      spectroscopy().EndAcSweep(0);
      m_connected = false;
      PostDeferredAction(5, 11);
      break;
    case kAcEventConnected:
      m_host.KillTimer();
      m_connected = true;
      PostDeferredAction(5, 11);
      // The limits belong to the ACmode plot, so a page with another plot, or a hidden one, is
      // left as it is.
      if (spectroscopy().ProfileName(0) == kAcModePlot && spectroscopy().IsViewerVisible(0)) {
        CopyFrequencyLimits();
        spectroscopy().UpdateScaleFactors(0);
        spectroscopy().RefreshPage(0);
      }
      break;
    case kAcEventRequest:
      g_controller->DefineBoolParameter(id, word);
      break;
    case kAcEventShowPlot:
      ShowFrequencyPlot();
      break;
    default:
      break;
  }
  return true;
}

void AcModeSession::ShowFrequencyPlot()
{
  if (!m_connected) {
    ShowError(nullptr, "AC mode controller not connected");
    return;
  }
  const BufferRecord* current = g_bufferTable[g_currentBuffer];
  if (!current) return;
  const std::string name = AcModeFrequencyPlotName(current->op_mode, current->sub_mode);
  // With the right plot already loaded nothing is read from disk, so its curves stay and need no
  // question.
  if (spectroscopy().ProfileName(0) == name) {
    spectroscopy().ShowViewer(0, name == kAcModePlot);
    CopyFrequencyLimits();
    spectroscopy().UpdateScaleFactors(0);
    spectroscopy().RefreshPage(0);
    return;
  }
  // The plot's file empties every curve of the page: curves never saved are asked about first, and
  // Cancel leaves the page with its plot and its curves.
  if (const SpectroscopyPage* page = g_spectroscopyPages[0];
      page && !MayDiscardPageWork(*page, kUnsavedCurves, kFrequencyPlotAction))
    return;
  const std::string path = PreferenceSetFolder(g_settingsFileNames.preferenceSet) + name + ".ivs";
  const int result = spectroscopy().LoadPlot(0, name, path);
  if (result != 0) {
    ShowError(nullptr, PlotLoadMessage(result, path).c_str());
    return;
  }
  // The limits are set only after a successful load, so that they apply to the new plot; scaling
  // and redrawing follow them.
  CopyFrequencyLimits();
  spectroscopy().UpdateScaleFactors(0);
  spectroscopy().RefreshPage(0);
  spectroscopy().ShowViewer(0, false);
  BuildPlotMenu();
}

}  // namespace quorra
