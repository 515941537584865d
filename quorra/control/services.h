#pragma once
// What the other subsystems ask of instrument control's windows: the Buffer Assignment window, the Scan
// and Approach Control and Servo Control sheets and their pages, the signal monitor, the AC Mode
// Controls and auxiliary input/output windows. The windows register the implementation at start-up.
// Until a window serves a member, the accessor's recording stand-in takes the call
// (platform/service_stand_in.h).
#include <cstdint>

#include "platform/service_stand_in.h"

namespace quorra {

class AcModeController;

// The values ApplyServoPageValue sets.
enum ServoPageValue : int {
  kServoTipBias,
  kServoRangeValue,
  kServoOffsetValue,
  kServoCurrentSetpoint,
  kServoCurrentSetpointLog,
  kServoForceSetpoint,
};

// The client rectangle of the signal monitor's scope control, in its own pixels.
struct ScopeArea {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};
using ScopePoint = int32_t[2];  // x, y of one drawn scope sample

// result, member, parameters, stand-in result, the window that serves it
#define QUORRA_CONTROL_SERVICES(M)                                                                            \
  /* Shows or hides the Scan page's START and continue buttons for the buffer by state. */                    \
  M(void, UpdateStartButtons, (int buffer), , ScanPage)                                                       \
  /* Each existing, visible page refreshes from the buffer records and settings: Scan, */                     \
  /* Advanced Scan, Advanced Servo, Servo, Approach, inchworm and stick-slip, ESD. */                         \
  M(void, RefreshScanControlPages, (), , ScanPage)                                                            \
  /* The Scan page redraws its drawing of the scan area when it is visible. */                                \
  M(void, DrawScanArea, (), , ScanPage)                                                                       \
  /* The Scan page is told that the scan area of the buffer does not fit the scanner's range. */              \
  M(void, ReportAreaDoesNotFit, (int buffer), , ScanPage)                                                     \
  /* The Buffer Assignment window: its buffer tabs ("#%2i", one per buffer in use) and group */               \
  /* list, the tab of g_currentBuffer, its controls from the current buffer and settings, the */              \
  /* data-source list of the microscope mode, and whether one of its controls is enabled. */                  \
  M(void, FillBufferTabs, (), , BufferAssignment)                                                             \
  M(void, SelectBufferTab, (), , BufferAssignment)                                                            \
  M(void, UpdateBufferAssignControls, (), , BufferAssignment)                                                 \
  M(void, FillDataSourceList, (), , BufferAssignment)                                                         \
  M(bool, IsBufferAssignControlEnabled, (int id), true, BufferAssignment)                                     \
  /* The AC Mode Controls window: reads every value back from the AC-mode controller into */                  \
  /* g_acModeValues (0, or -1 when the controller raised an error); connects the controller and */            \
  /* writes the stored values to it. */                                                                       \
  M(int, AcModeReadParameters, (), -1, AcMode)                                                                \
  M(void, AcModeConnect, (), , AcMode)                                                                        \
  /* Checks "Up" or "Down" by the buffer's running scan direction. */                                         \
  M(void, ShowScanDirection, (int buffer), , ScanPage)                                                        \
  /* The Advanced Scan page's resolution choice for the buffer. */                                            \
  M(void, ShowResolution, (int buffer), , AdvancedScanPage)                                                   \
  /* The Servo page: set-point labels and tips by mode, the force set-point the AC amplitude */               \
  /* gives, the servo offset the controller reported, and its set-point edit around a slow sweep. */          \
  M(void, UpdateSetpointTips, (), , ServoPage)                                                                \
  M(void, StoreForceSetpoint, (int buffer, float value), , ServoPage)                                         \
  M(void, ShowControllerServoOffset, (), , ServoPage)                                                         \
  /* The visible Servo page shows the current buffer's bias on its scale, field and slider. */                \
  M(void, ShowServoBias, (), , ServoPage)                                                                     \
  M(void, PrepareSlowSweep, (int32_t command, bool stm), , ServoPage)                                         \
  /* The signal monitor's gauges and ranges; its scope area (false while it is absent) and the */             \
  /* XOR drawing of a scope trace, drawn again to erase it. */                                                \
  M(void, UpdateSignalMonitor, (), , SignalMonitor)                                                           \
  M(bool, GetScopeArea, (ScopeArea & area), false, SignalMonitor)                                             \
  M(void, DrawScopeTrace, (const ScopePoint* points, int count, bool erase), , SignalMonitor)                 \
  /* The Buffer Assignment panel's data-source display of the current buffer. */                              \
  M(void, ShowDataSource, (), , BufferAssignment)                                                             \
  /* The Scan page renews its size labels when it is visible. */                                              \
  M(void, UpdateSizeLabels, (), , ScanPage)                                                                   \
  /* The Scan page's "Single Scan" box is checked. */                                                         \
  M(bool, IsSingleScanChecked, (), false, ScanPage)                                                           \
  /* Forgets that the Scan page started the scan. */                                                          \
  M(void, ClearScanStarted, (), , ScanPage)                                                                   \
  /* Title the Scan and Approach Control and the Servo Control frames by the current buffer's mode. */        \
  M(void, UpdateScanControlTitle, (), , ScanControlFrame)                                                     \
  M(void, UpdateServoControlTitle, (), , ServoControlFrame)                                                   \
  /* The status tick: the visible approach page (the motor page before the inchworm page) shows */            \
  /* its movement indicator for the given second and the coarse Z position. */                                \
  M(void, ShowApproachStatus, (int second), , ApproachPage)                                                   \
  /* The inchworm/stick-slip approach page is visible; it runs the microscope's approach script. */           \
  M(bool, IsApproachPageVisible, (), false, InchwormApproachPage)                                             \
  M(void, RunApproachScript, (), , InchwormApproachPage)                                                      \
  /* The main window's keys 1, 2 and 3 press its MANUAL CLOSE, MANUAL OPEN and STOP. */                       \
  M(void, ApproachManualClose, (), , InchwormApproachPage)                                                    \
  M(void, ApproachManualOpen, (), , InchwormApproachPage)                                                     \
  M(void, ApproachStop, (), , InchwormApproachPage)                                                           \
  /* The inchworm/stick-slip approach page exists and its "Besocke Approach" box is ticked: */                \
  /* a waveform approach then also takes the second waveform table. */                                        \
  M(bool, IsSecondApproachWaveOn, (), false, InchwormApproachPage)                                            \
  /* The AC Mode Controls window reports its controller connected. */                                         \
  M(bool, IsAcModeConnected, (), false, AcMode)                                                               \
  /* The eight marker lines of the Scan page's scan-area picture are forgotten without restoring */           \
  /* their pixels. */                                                                                         \
  M(void, ForgetMarkerLines, (), , ScanPage)                                                                  \
  /* One control of the Buffer Assignment window by id, or the window as a whole. */                          \
  M(void, EnableBufferAssignControl, (int controlId, bool enable), , BufferAssignment)                        \
  M(void, EnableBufferAssignWindow, (bool enable), , BufferAssignment)                                        \
  /* The Buffer Assignment window takes the automatic-save folder and the increment mode. */                  \
  M(void, ApplySaveFolderAndIncrement, (), , BufferAssignment)                                                \
  /* The signal monitor's title, and a repaint when it is visible. */                                         \
  M(void, SetMonitorTitle, (const char* title), , SignalMonitor)                                              \
  M(void, RepaintMonitor, (), , SignalMonitor)                                                                \
  /* The servo window on the monitor's Z gauge: its limits in gauge units and colour-table colour. */         \
  M(void, ShowServoWindowOnGauge, (float minimum, float maximum, int colorIndex), , SignalMonitor)            \
  /* Hides the monitor's trace-channel and gauge-signal choices. */                                           \
  M(void, HideMonitorChoices, (), , SignalMonitor)                                                            \
  /* The AC-mode and drive-on switches of the AC Mode Controls. */                                            \
  M(void, SetAcModeSwitches, (bool on), , AcMode)                                                             \
  /* The approach pages of the sheet: repainted, or chosen again for the live device. */                      \
  M(void, UpdateApproachPages, (int devicesChanged, int deviceCode), , ApproachPage)                          \
  /* The two Servo Control pages, the approach page and scan pages 2 and 3, as whole windows. */              \
  M(void, EnableAcquisitionPages, (bool enable), , ScanControlFrame)                                          \
  /* The Servo Control page's per-buffer displayed values become unknown. */                                  \
  M(void, ForgetServoDisplays, (), , ServoPage)                                                               \
  /* The 500 ms tick of the Buffer Assignment window: the tip and line icons on the image tiles */            \
  /* (taken off with their saved backgrounds, drawn again at the controller's positions), the */              \
  /* pages' edited flags (true when any was set; clears them all) and whether a changed buffer's */           \
  /* scan parameters differ from the current buffer's. */                                                     \
  M(void, RemoveTipIcons, (), , BufferAssignment)                                                             \
  M(void, DrawTipIcons, (int32_t line, int32_t tipX, int32_t tipY, int32_t liveLine), , BufferAssignment)     \
  M(bool, TakeEditedFlags, (), false, BufferAssignment)                                                       \
  M(bool, ChangedBufferDiffers, (), false, BufferAssignment)                                                  \
  /* Moves the buffer's scan area by dx, dy display units; send: also to the controller. */                   \
  M(void, MoveScanArea, (int buffer, float dx, float dy, int move, int send, int relative), , ScanPage)       \
  /* Starts a scan (1 new, 2 continue): 1 when the scan command was sent. */                                  \
  M(int, StartScan, (int mode), 0, ScanPage)                                                                  \
  /* The Scan page's START button shows the wait picture while a start or stop is carried out; */             \
  /* its "Done" field shows the count of scans completed when the page is visible. */                         \
  M(void, SetStartButtonWait, (), , ScanPage)                                                                 \
  M(void, ShowScansDone, (), , ScanPage)                                                                      \
  /* The Aux I/O window: whether it is shown; one numeric display (control id) in volts. */                   \
  M(bool, AuxIoVisible, (), false, AuxIo)                                                                     \
  M(void, SetAuxIoDisplay, (int control, double value), , AuxIo)                                              \
  /* Approach and servo events: the ESD page is shown; it sets its kept voltage again on output 6; */         \
  /* the Scan page is brought to the front of its sheet; the motor Approach page clears its move */           \
  /* state or switches the high voltage off; the approach pages show the approach state; the Servo */         \
  /* page refreshes itself. */                                                                                \
  M(bool, IsEsdPageVisible, (), false, EsdApproachPage)                                                       \
  M(void, ReapplyEsdVoltage, (), , EsdApproachPage)                                                           \
  M(void, ShowScanPage, (), , ScanPage)                                                                       \
  M(void, ClearApproachMove, (), , ApproachPage)                                                              \
  M(void, TurnHighVoltageOff, (), , ApproachPage)                                                             \
  M(void, TurnHighVoltageOn, (), , ApproachPage)                                                              \
  M(void, ShowApproachState, (), , ApproachPage)                                                              \
  M(void, RefreshServoPage, (), , ServoPage)                                                                  \
  /* The visible Servo page's "Servo Off" box is set exactly when the current buffer's gains */               \
  /* are both 0. */                                                                                           \
  M(void, ShowServoOffBox, (), , ServoPage)                                                                   \
  /* A data source chosen while the visible Servo page has "Servo Off" set keeps the servo */                 \
  /* off: the page sets the current buffer's gains to 0. */                                                   \
  M(void, KeepServoOff, (), , ServoPage)                                                                      \
  /* The Servo page redraws its Z position bar from the Z history that meter updates feed. */                 \
  M(void, RedrawServoZBar, (), , ServoPage)                                                                   \
  /* The AC-mode controller's frequency sweep for a spectroscopy page: whether it still runs, */              \
  /* keeping the frequency before a sweep, and starting (flag 1) or stopping (flag 0) it; start */            \
  /* and end in Hz; its frequency limits given to the live point-spectroscopy page. */                        \
  M(bool, IsAcModeSweepRunning, (), false, AcMode)                                                            \
  M(void, SaveAcModeFrequency, (), , AcMode)                                                                  \
  M(void, CopyAcModeFrequencyLimits, (), , AcMode)                                                            \
  M(void, StartAcModeSweep,                                                                                   \
    (float start, float end, int points, float timePerPoint, int flag, int inputDigit, int buffer), , AcMode) \
  /* A control of a control window (by its id) disabled (0), enabled (1), hidden (2) or shown (3); */         \
  /* false when that window does not exist. */                                                                \
  M(bool, SwitchPageControl, (int window, int controlId, int how), false, ScanPage)                           \
  /* A check box of a control window (by its id) set, then its handler run as a change runs it; */            \
  /* false when that window does not exist. */                                                                \
  M(bool, SetPageCheckBox, (int window, int controlId, bool checked), false, ScanPage)                        \
  /* Whether a control of a control window is enabled; false without the window or the control. */            \
  M(bool, IsPageControlEnabled, (int window, int controlId), false, ScanPage)                                 \
  /* Sets the text of a control (an edit, a label, a button) of a control window. */                          \
  M(void, SetPageControlText, (int window, int controlId, const char* text), , ScanPage)                      \
  /* The approach page reloads and draws the approach script's waveform when it is visible. */                \
  M(void, ShowApproachWave, (), , InchwormApproachPage)                                                       \
  /* The Servo page's "Servo Off" box shown and set, then its command run. */                                 \
  M(void, SetServoOff, (bool off), , ServoPage)                                                               \
  /* A servo value (ServoPageValue) of a buffer set through the Servo page's own setter, which */             \
  /* converts, stores for the buffer's group, sends and shows it; nothing while the page does not */          \
  /* exist. */                                                                                                \
  M(void, ApplyServoPageValue, (int which, int buffer, float value), , ServoPage)                             \
  /* Marks the scan values as changed: the Scan page's edited mark, which the 500 ms heartbeat */             \
  /* takes with the other windows' marks. */                                                                  \
  M(void, FlagScanValuesChanged, (), , ScanPage)                                                              \
  /* The pulse page's pulse bias (of a buffer) and duration (us) stored and shown, its Z step */              \
  /* shown again; nothing while the page does not exist. */                                                   \
  M(void, SetPagePulseBias, (int buffer, float value), , ServoAdvancedPage)                                   \
  M(void, SetPagePulseDuration, (int buffer, float value), , ServoAdvancedPage)                               \
  M(void, ShowPulseValues, (), , ServoAdvancedPage)                                                           \
  /* The AC Mode Controls window's controller, null while the window does not exist. */                       \
  M(AcModeController*, AcModeControl, (), nullptr, AcMode)

QUORRA_DECLARE_SERVICES(ControlServices, QUORRA_CONTROL_SERVICES, control)

}  // namespace quorra
