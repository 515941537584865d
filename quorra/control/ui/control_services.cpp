/*
 * Carries out requests of the control code on the windows, so that callers need not know which
 * windows exist. For most requests the window is looked up in the registry by id, and one that is
 * not registered turns the request into nothing or a default answer. Some requests also require
 * the window to be visible; others go straight to a free function. The single object behind this
 * holds no data of its own, and InstallControlServices has to register it before requests can
 * arrive here.
 */
#include "control/ui/control_services.h"

#include <utility>

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

#include "control/buffer_assign_panel.h"
#include "control/controller_state.h"
#include "control/esd_approach.h"
#include "control/frame_titles.h"
#include "control/inchworm_approach.h"
#include "control/motor_approach.h"
#include "control/scan_area.h"
#include "control/scan_start.h"
#include "control/services.h"
#include "control/ui/ac_mode_window.h"
#include "control/ui/advanced_scan_page.h"
#include "control/ui/aux_io_window.h"
#include "control/ui/buffer_assign_window.h"
#include "control/ui/esd_page.h"
#include "control/ui/inchworm_page.h"
#include "control/ui/motor_approach_page.h"
#include "control/ui/scan_page.h"
#include "control/ui/servo_window.h"
#include "control/ui/signal_monitor.h"
#include "control/ui/tip_icons.h"
#include "data/buffer_banks.h"
#include "data/view_only_state.h"
#include "platform/ui/edit_mark.h"
#include "platform/window_registry.h"

namespace quorra {

namespace {

void TitleFrame(WindowId id, const char* caption)
{
  // The title is built from the current buffer's entry, which is dereferenced unchecked, so that
  // entry must exist whenever the frame does.
  if (auto* frame = qobject_cast<QWidget*>(RegisteredWindow(id)))
    frame->setWindowTitle(
        QString::fromLatin1(ControlFrameTitle(caption, *g_bufferTable[g_currentBuffer], g_viewOnly != 0).c_str()));
}

// The cast gives null for a window of another class as well as for no window, so callers need one
// test for both.
template <typename Page>
Page* PageOf(WindowId id)
{
  return qobject_cast<Page*>(RegisteredWindow(id));
}

CScanCntrlPage2* ScanPage()
{
  return PageOf<CScanCntrlPage2>(WindowId::ScanPage);
}
CScanCntrlPage2* VisibleScanPage()
{
  CScanCntrlPage2* page = ScanPage();
  // Qt reports a page on a tab that is not in front as not visible, so requests made through this
  // helper skip it even while its frame is open.
  return page && page->isVisible() ? page : nullptr;
}
CScanCntrlPage1* MotorApproachPage()
{
  return PageOf<CScanCntrlPage1>(WindowId::ApproachPage);
}
CScanCntrlPage3* AdvancedScanPage()
{
  return PageOf<CScanCntrlPage3>(WindowId::AdvancedScanPage);
}
CScanCntrlPageIW* InchwormPage()
{
  return PageOf<CScanCntrlPageIW>(WindowId::InchwormApproachPage);
}
CScanCntrlPageIW* VisibleInchwormPage()
{
  CScanCntrlPageIW* page = InchwormPage();
  return page && page->isVisible() ? page : nullptr;
}
CScopeDlg* Monitor()
{
  return PageOf<CScopeDlg>(WindowId::SignalMonitor);
}
CAuxIODlg* AuxIo()
{
  return PageOf<CAuxIODlg>(WindowId::AuxIo);
}
// The session lives inside the window, so the pointer is good only as long as the window is; the
// methods below fetch it afresh for each call.
AcModeSession* AcMode()
{
  CACModeDlg* window = PageOf<CACModeDlg>(WindowId::AcMode);
  return window ? &window->Session() : nullptr;
}
CScanCntrlPageCustomZ* EsdPage()
{
  return PageOf<CScanCntrlPageCustomZ>(WindowId::EsdApproachPage);
}

// Requests that are not overridden here keep the answer of ControlServicesStandIn. Methods named
// like a free function call it with its namespace in front, since the plain name would find the
// method itself and recurse without end.
class ControlWindowServices : public ControlServicesStandIn {
 public:
  // The Scan page.
  void UpdateStartButtons(int buffer) override
  {
    if (auto* p = ScanPage()) p->UpdateStartButtons(buffer);
  }
  void DrawScanArea() override
  {
    if (auto* p = VisibleScanPage()) p->DrawScanArea();
  }
  void ReportAreaDoesNotFit(int buffer) override { ComputeMaxScanLength(buffer); }
  void ShowScanDirection(int buffer) override
  {
    // Here it is enough that the page exists, so a hidden page is kept up to date too; the area
    // drawing and the size labels are left until the page is visible.
    if (auto* p = ScanPage()) p->ShowScanDirection(buffer);
  }
  void UpdateSizeLabels() override
  {
    if (auto* p = VisibleScanPage()) p->UpdateSizeLabels();
  }
  bool IsSingleScanChecked() override
  {
    const CScanCntrlPage2* page = ScanPage();
    // With no Scan page the answer is false, that is, no single scan.
    return page && page->IsSingleScanChecked();
  }
  // The pending mark is a global, so it is cleared whether or not a Scan page exists.
  void ClearScanStarted() override { g_scanStartPending = 0; }
  void MoveScanArea(int buffer, float dx, float dy, int move, int send, int relative) override
  {
    ::quorra::MoveScanArea(buffer, dx, dy, move, send, relative);
  }
  int StartScan(int mode) override { return ::quorra::StartScan(mode); }
  void ShowScanPage() override { ShowScanPageTab(); }
  void SetStartButtonWait() override
  {
    if (auto* p = ScanPage()) p->SetStartButtonWait();
  }
  void ShowScansDone() override
  {
    if (auto* p = VisibleScanPage()) p->ShowScansDone();
  }
  // The picture paints the whole outline afresh each time and keeps no pixels beneath it, so there
  // is nothing to forget but the last drawing: it is drawn again from the records.
  void ForgetMarkerLines() override
  {
    if (auto* p = VisibleScanPage()) p->DrawScanArea();
  }
  // Refreshes the pages that are visible at this moment and skips the rest. Each test stands by
  // itself, because pages of the scan frame and of the servo frame can be visible together.
  void RefreshScanControlPages() override
  {
    if (auto* p = VisibleScanPage()) p->UpdateControls();
    if (auto* p = AdvancedScanPage(); p && p->isVisible()) p->UpdateControls();
    if (auto* p = MotorApproachPage(); p && p->isVisible()) p->UpdateControls();
    if (CServoControlPage2* page = ServoAdvancedPage(); page && page->isVisible()) page->UpdateControls();
    if (CServoControlPage1* page = ServoPage(); page && page->isVisible()) page->Refresh();
    if (auto* p = VisibleInchwormPage()) p->UpdateControls();
    if (auto* p = EsdPage(); p && p->isVisible()) p->ShowEsdVoltage();
  }
  // The inchworm / stick-slip approach page.
  bool IsApproachPageVisible() override { return VisibleInchwormPage() != nullptr; }
  bool IsSecondApproachWaveOn() override
  {
    // Visibility is not asked for, so a hidden page still answers with its present choice; without
    // the page the answer is no.
    const CScanCntrlPageIW* page = InchwormPage();
    return page && page->BesockeApproach();
  }
  void RunApproachScript() override { ::quorra::RunApproachScript(); }
  void ApproachManualClose() override
  {
    // The request reaches the page only while it is shown; otherwise it is dropped, and the caller
    // gets no sign of it.
    if (auto* p = VisibleInchwormPage()) p->OnManualClose();
  }
  void ApproachManualOpen() override
  {
    if (auto* p = VisibleInchwormPage()) p->OnManualOpen();
  }
  void ApproachStop() override
  {
    if (auto* p = VisibleInchwormPage()) p->OnStop();
  }
  // The ESD approach page.
  bool IsEsdPageVisible() override
  {
    auto* p = EsdPage();
    return p && p->isVisible();
  }
  void ReapplyEsdVoltage() override
  {
    // Goes to a hidden page as well, unlike the status display in ShowApproachStatus.
    if (auto* p = EsdPage()) p->ReapplyEsdVoltage();
  }
  // The motor Approach page; the approach page of the live device takes its place in the sheet.
  void UpdateApproachPages(int devicesChanged, int /*deviceCode*/) override
  {
    // A change of devices can call for a different approach page, while any other change needs
    // only a repaint. The device code is not used, as neither function takes it.
    if (devicesChanged)
      ShowApproachPageOfDevice();
    else
      RepaintApproachPages();
  }
  void ClearApproachMove() override
  {
    if (auto* p = MotorApproachPage()) p->ClearMove();
  }
  void TurnHighVoltageOff() override
  {
    if (auto* p = MotorApproachPage()) {
      ::quorra::TurnHighVoltageOff();
      p->UpdateControls();
    }
  }
  void TurnHighVoltageOn() override
  {
    if (auto* p = MotorApproachPage()) {
      // The move is cleared only when the switch reports success, but the controls are refreshed
      // either way, so that they also show a switch that did not happen.
      if (::quorra::TurnHighVoltageOn()) p->ClearMove();
      p->UpdateControls();
    }
  }
  void ShowApproachState() override
  {
    // The inchworm page comes first, and the motor page is told only when that one is not visible.
    // With neither shown nothing is done.
    if (auto* p = VisibleInchwormPage())
      p->UpdateControls();
    else if (auto* motor = MotorApproachPage(); motor && motor->isVisible())
      motor->OnApproachStateChanged();
  }
  // The Advanced Scan page.
  void ShowResolution(int buffer) override
  {
    if (auto* p = AdvancedScanPage()) p->ShowResolution(buffer);
  }

  void UpdateScanControlTitle() override { TitleFrame(WindowId::ScanControlFrame, "Scan and Approach Control"); }
  void UpdateServoControlTitle() override { TitleFrame(WindowId::ServoControlFrame, "Servo Control"); }
  // The Servo page shows what other parts changed of the servo settings.
  void UpdateSetpointTips() override
  {
    if (CServoControlPage1* page = ServoPage()) page->UpdateSetpointTips();
  }
  // Storing a setpoint, like preparing a sweep, reaches the Servo page even when it is hidden.
  // Requests that show something, such as the offset, the bias or the Z bar, are dropped unless
  // the page is visible.
  void StoreForceSetpoint(int buffer, float value) override
  {
    if (CServoControlPage1* page = ServoPage()) page->StoreForceSetpoint(buffer, value);
  }
  void ShowControllerServoOffset() override
  {
    if (CServoControlPage1* page = ServoPage(); page && page->isVisible()) page->ShowControllerServoOffset();
  }
  void ShowServoBias() override
  {
    if (CServoControlPage1* page = ServoPage(); page && page->isVisible()) page->ShowBias();
  }
  void PrepareSlowSweep(int32_t command, bool stm) override
  {
    if (CServoControlPage1* page = ServoPage()) page->PrepareSlowSweep(command, stm);
  }
  void ForgetServoDisplays() override
  {
    if (CServoControlPage1* page = ServoPage()) page->ForgetSavedGains();
  }
  // The motor page is asked first, and the inchworm page gets the tick only when the motor page is
  // not shown. The ESD page is tested separately from these two.
  void ShowApproachStatus(int second) override
  {
    // The indicator and the coarse Z read-out belong to the motor and the inchworm page only;
    // with neither shown they are left alone.
    if (CScanCntrlPage1* page = MotorApproachPage(); page && page->isVisible())
      page->ShowStatus(second);
    else if (auto* inchworm = PageOf<CScanCntrlPageIW>(WindowId::InchwormApproachPage);
             inchworm && inchworm->isVisible())
      inchworm->ShowStatus(second);
    // The ESD page has no timer of its own: the same once-a-second tick lets it follow a ramp
    // the controller runs, with its own indicator, while it is shown.
    if (CScanCntrlPageCustomZ* esd = EsdPage(); esd && esd->isVisible()) esd->ShowStatus();
  }
  // Renews the gain range and no more, in spite of the wide name; the page as a whole is refreshed
  // by RefreshScanControlPages.
  void RefreshServoPage() override
  {
    if (CServoControlPage1* page = ServoPage()) page->UpdateGainRange();
  }
  void ShowServoOffBox() override
  {
    if (CServoControlPage1* page = ServoPage(); page && page->isVisible()) page->ShowServoOffBox();
  }
  void KeepServoOff() override
  {
    if (CServoControlPage1* page = ServoPage(); page && page->isVisible()) page->KeepServoOff();
  }
  void RedrawServoZBar() override
  {
    if (CServoControlPage1* page = ServoPage(); page && page->isVisible()) page->DrawZBar();
  }
  // The view-only state takes the acquisition pages as whole windows, each page that exists.
  void EnableAcquisitionPages(bool enable) override
  {
    // The inchworm and ESD approach pages are not among them: each refuses its actions by
    // itself while the program is view-only.
    for (WindowId id : {WindowId::ServoPage, WindowId::ServoAdvancedPage, WindowId::ApproachPage, WindowId::ScanPage,
                        WindowId::AdvancedScanPage})
      if (auto* page = qobject_cast<QWidget*>(RegisteredWindow(id))) page->setEnabled(enable);
  }

  // The Buffer Assignment panel and the heartbeat it owns.
  void FillBufferTabs() override { WithPanel(&CBufferAssignDlg::FillBufferTabs); }
  void SelectBufferTab() override { WithPanel(&CBufferAssignDlg::SelectBufferTab); }
  void UpdateBufferAssignControls() override { WithPanel(&CBufferAssignDlg::UpdateControls); }
  void FillDataSourceList() override { WithPanel(&CBufferAssignDlg::FillDataSourceList); }
  void ShowDataSource() override { WithPanel(&CBufferAssignDlg::ShowDataSource); }
  bool IsBufferAssignControlEnabled(int id) override
  {
    CBufferAssignDlg* panel = Panel();
    // With no panel the answer is yes, so that a caller is not held back by it.
    // IsPageControlEnabled answers no in the same case.
    return panel == nullptr || panel->IsControlEnabled(id);
  }
  void EnableBufferAssignControl(int controlId, bool enable) override
  {
    if (CBufferAssignDlg* panel = Panel()) panel->EnableControl(controlId, enable);
  }
  void EnableBufferAssignWindow(bool enable) override
  {
    // Qt disables the controls along with the window but remembers their own states, which return
    // when the window is enabled again. In between IsBufferAssignControlEnabled answers no for
    // each of them.
    if (CBufferAssignDlg* panel = Panel()) panel->setEnabled(enable);
  }
  void ApplySaveFolderAndIncrement() override
  {
    ChooseAutoSaveFolder();
    ApplyIncrementMode();
  }
  // The signal monitor.
  void UpdateSignalMonitor() override
  {
    CScopeDlg* monitor = Monitor();
    // Without a monitor window the method ends here, so the scan progress below is not shown
    // either.
    if (!monitor) return;
    monitor->UpdateSignalMonitor();
    // The meter state is read for the progress only while a scan runs and the Scan page is
    // visible.
    if (LoadScanning() == 1)
      if (auto* p = VisibleScanPage()) p->ShowScanProgress(ReadMeterState().scanProgress);
  }
  bool GetScopeArea(ScopeArea& area) override
  {
    CScopeDlg* monitor = Monitor();
    // When the answer is false for want of a monitor, the area is left as the caller passed it, so
    // it must not be used without testing the result.
    return monitor && monitor->GetScopeArea(area);
  }
  void DrawScopeTrace(const ScopePoint* points, int count, bool erase) override
  {
    if (CScopeDlg* monitor = Monitor()) monitor->DrawScopeTrace(points, count, erase);
  }
  void SetMonitorTitle(const char* title) override
  {
    if (CScopeDlg* m = Monitor()) m->SetTitle(title);
  }
  void RepaintMonitor() override
  {
    CScopeDlg* monitor = Monitor();
    if (monitor && monitor->isVisible()) monitor->OnPaint();  // a hidden monitor is refreshed when it is shown
  }
  void ShowServoWindowOnGauge(float minimum, float maximum, int colorIndex) override
  {
    if (CScopeDlg* m = Monitor()) m->ShowServoWindow(minimum, maximum, colorIndex);
  }
  void HideMonitorChoices() override
  {
    if (CScopeDlg* m = Monitor()) m->HideSignalChoices();
  }
  // The auxiliary input/output window.
  bool AuxIoVisible() override
  {
    CAuxIODlg* aux = AuxIo();
    return aux && aux->isVisible();
  }
  void SetAuxIoDisplay(int control, double value) override
  {
    // A hidden window takes the value as well. Numbers outside 1488 to 1499 are ignored by
    // SetDisplay; 1494, for example, is input #3 of the second board.
    if (CAuxIODlg* a = AuxIo()) a->SetDisplay(control, value);
  }

  // The AC Mode Controls window.
  int AcModeReadParameters() override
  {
    AcModeSession* ac = AcMode();
    // The -1 stands for no AC Mode window; any other answer is the session's own.
    return ac ? ac->ReadParameters() : -1;
  }
  void AcModeConnect() override
  {
    if (AcModeSession* ac = AcMode()) ac->Connect();
  }
  bool SwitchPageControl(int window, int controlId, int how) override
  {
    auto* page = qobject_cast<QWidget*>(RegisteredWindow(WindowId(window)));
    if (!page) return false;
    // Controls carry their number as object name, and findChild searches nested group boxes as
    // well. A number that is not found changes nothing.
    if (auto* control = page->findChild<QWidget*>(QString::number(controlId))) {
      // The values of how are 0 for disable, 1 for enable, 2 for hide and 3 for show. Enabling and
      // visibility are separate, so showing a control does not also enable it.
      if (how < 2)
        control->setEnabled(how == 1);
      else
        control->setVisible(how == 3);
    }
    // True says that the window exists, not that the control was found.
    return true;
  }
  bool SetPageCheckBox(int window, int controlId, bool checked) override
  {
    auto* page = qobject_cast<QWidget*>(RegisteredWindow(WindowId(window)));
    if (!page) return false;
    // Asking for QAbstractButton takes in radio buttons as well as check boxes.
    if (auto* box = page->findChild<QAbstractButton*>(QString::number(controlId))) {
      // The window's own handler, with its own guards, follows the box's change of state; a
      // box already in that state is carried out again, as the handler takes its flag from it.
      if (box->isChecked() != checked)
        box->setChecked(checked);
      else
        Q_EMIT box->toggled(checked);
    }
    return true;
  }
  bool IsPageControlEnabled(int window, int controlId) override
  {
    auto* page = qobject_cast<QWidget*>(RegisteredWindow(WindowId(window)));
    const QWidget* control = page ? page->findChild<QWidget*>(QString::number(controlId)) : nullptr;
    // A control also counts as disabled while its page is, for instance after
    // EnableAcquisitionPages(false). An unknown window or number gives false too.
    return control && control->isEnabled();
  }
  void SetPageControlText(int window, int controlId, const char* text) override
  {
    auto* page = qobject_cast<QWidget*>(RegisteredWindow(WindowId(window)));
    QWidget* control = page ? page->findChild<QWidget*>(QString::number(controlId)) : nullptr;
    const QString t = QString::fromLatin1(text);
    // QWidget has no setText, so the kinds that do are tried in turn and a control of another kind
    // is left alone. Setting an edit's text this way emits neither textEdited nor editingFinished,
    // so handlers tied to those signals do not run.
    if (auto* edit = qobject_cast<QLineEdit*>(control))
      edit->setText(t);
    else if (auto* label = qobject_cast<QLabel*>(control))
      label->setText(t);
    else if (auto* button = qobject_cast<QAbstractButton*>(control))
      button->setText(t);
  }
  void ShowApproachWave() override
  {
    if (CScanCntrlPageIW* page = VisibleInchwormPage()) page->OnScriptSelected();
  }
  void SetServoOff(bool off) override
  {
    if (CServoControlPage1* page = ServoPage()) page->SetServoOffBox(off);
  }
  void ApplyServoPageValue(int which, int buffer, float value) override
  {
    CServoControlPage1* page = ServoPage();
    if (!page) return;
    // A selector outside the six listed is ignored. The buffer is passed along because the value
    // need not be meant for the current one.
    switch (which) {
      case kServoTipBias:
        page->ApplyTipBias(buffer, value);
        break;
      case kServoRangeValue:
        page->ApplyServoRange(buffer, value);
        break;
      case kServoOffsetValue:
        page->ApplyServoOffset(buffer, value);
        break;
      case kServoCurrentSetpoint:
        page->ApplyCurrentSetpoint(buffer, value);
        break;
      case kServoCurrentSetpointLog:
        page->ApplyCurrentSetpointLog(buffer, value);
        break;
      case kServoForceSetpoint:
        page->ApplyForceSetpoint(buffer, value);
        break;
    }
  }
  void SetPagePulseBias(int buffer, float value) override
  {
    if (CServoControlPage2* page = ServoAdvancedPage()) page->SetPulseBias(buffer, value);
  }
  void SetPagePulseDuration(int buffer, float value) override
  {
    if (CServoControlPage2* page = ServoAdvancedPage()) page->SetPulseDuration(buffer, value);
  }
  void ShowPulseValues() override
  {
    if (CServoControlPage2* page = ServoAdvancedPage()) page->ShowPulseValues();
  }
  AcModeController* AcModeControl() override
  {
    AcModeSession* ac = AcMode();
    // The controller belongs to the session inside the window. Callers must test for null, which
    // is the answer when there is no such window.
    return ac ? &ac->Controller() : nullptr;
  }
  bool IsAcModeConnected() override
  {
    AcModeSession* ac = AcMode();
    return ac && ac->Connected();
  }
  void SetAcModeSwitches(bool on) override
  {
    if (AcModeSession* ac = AcMode()) ac->SetSwitches(on);
  }
  bool IsAcModeSweepRunning() override
  {
    AcModeSession* ac = AcMode();
    return ac && ac->SweepRunning();
  }
  void SaveAcModeFrequency() override
  {
    if (AcModeSession* ac = AcMode()) ac->SaveFrequency();
  }
  void CopyAcModeFrequencyLimits() override
  {
    if (AcModeSession* ac = AcMode()) ac->CopyFrequencyLimits();
  }
  void StartAcModeSweep(float start, float end, int points, float timePerPoint, int flag, int inputDigit,
                        int buffer) override
  {
    // The digit arrives as an int and is narrowed to a single char here, so it must fit into one.
    if (AcModeSession* ac = AcMode())
      ac->StartSweep(start, end, points, timePerPoint, flag, static_cast<char>(inputDigit), buffer);
  }

  void RemoveTipIcons() override { quorra::RemoveTipIcons(); }
  void DrawTipIcons(int32_t line, int32_t tipX, int32_t tipY, int32_t liveLine) override
  {
    quorra::DrawTipIcons(line, tipX, tipY, liveLine);
  }
  bool TakeEditedFlags() override
  {
    // Every mark is lowered, whichever were raised.
    bool edited = false;
    // Take stands in front of the || on purpose. With the order reversed, a raised mark on the
    // Servo page would end the evaluation early for the Scan page, whose mark would stay up and be
    // reported by the next call. Windows without a mark are passed over.
    for (WindowId id : {WindowId::ServoPage, WindowId::ServoAdvancedPage, WindowId::ScanPage,
                        WindowId::AdvancedScanPage, WindowId::ApproachPage, WindowId::InchwormApproachPage,
                        WindowId::SignalLevelsPage, WindowId::OptimizingPage, WindowId::AcMode})
      if (EditMark* mark = EditMark::Of(RegisteredWindow(id))) edited = mark->Take() || edited;
    return edited;
  }
  bool ChangedBufferDiffers() override { return LiveBufferDiffersFromCurrent(); }
  void FlagScanValuesChanged() override
  {
    // Raises the mark that TakeEditedFlags collects later, so that values changed by code count
    // like an edit made on the page.
    if (EditMark* mark = EditMark::Of(RegisteredWindow(WindowId::ScanPage))) mark->Set();
  }

 private:
  // Looked up at each call and not kept, so that a panel made after InstallControlServices is
  // found as well.
  static CBufferAssignDlg* Panel()
  {
    return qobject_cast<CBufferAssignDlg*>(RegisteredWindow(WindowId::BufferAssignment));
  }
  // Takes the refresh as a member pointer, which fits the panel methods that have no argument and
  // no result; the other panel requests test for the panel themselves.
  static void WithPanel(void (CBufferAssignDlg::*refresh)())
  {
    if (CBufferAssignDlg* panel = Panel()) (panel->*refresh)();
  }
};

// Registered by address, so it has to live as long as requests can come; at namespace scope it
// lasts until the program ends.
ControlWindowServices g_controlWindowServices;

}  // namespace

void InstallControlServices()
{
  // No window is needed at this point, because the requests look their windows up when they are
  // made.
  RegisterControlServices(&g_controlWindowServices);
}

}  // namespace quorra
