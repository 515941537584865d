#pragma once
// The one registry of the program's long-lived windows. A window registers itself under its id when
// it is created; the entry empties by itself when the window is destroyed. Whatever iterates windows
// (locking all windows around modal work, the tool windows, the View menu's checks, raising a window
// from a tool) iterates this registry; no other list of windows is kept.
#include <cstdint>

#include "platform/window_handle.h"

namespace quorra {

// Windows, and the pages of sheets that other parts address on their own. The order is the order in
// which the windows are locked and freed.
enum class WindowId : int {
  MainFrame,
  // Tool frames of the main window.
  RenderingFrame,     // C2DViewFrame, "Data Rendering"
  ScanControlFrame,   // CScanCntrlPropertyFrame, "Scan and Approach Control"
  ServoControlFrame,  // CServoControlFrame, "Servo Control"
  // Modeless windows.
  BufferAssignment,         // CBufferAssignDlg
  SignalMonitor,            // CScopeDlg
  BitmapView,               // CBitmapViewDlg
  BufferInfo,               // CBufferInfoDlg
  ColorEditor,              // CColorEditorDlg
  CrossSection,             // CCrossSectionDlg
  Comments,                 // CCommentsDlg
  AcMode,                   // CACModeDlg, "AC Mode Controls"
  LayoutEditor,             // CLayoutEditorDlg
  ScriptEditor,             // CScriptEditorDlg
  Browser,                  // CBrowserDlg
  AuxIo,                    // CAuxIODlg
  DataBuffers,              // CBufferWindowDlg, "Data Buffers"
  DataBuffersToolBar,       // the Data Buffers window's tool bar and menu
  FilterToolbox,            // CToolboxFrame
  SetupSheet,               // CPrefSheet, locked only while it is visible
  RichTextMessage,          // the rich-text message window with its OK button
  CalFactor,                // CCalFactorDlg, the tabulation of calibration points while it is open
  PointSpectroscopyViewer,  // viewer slot 0
  EcViewer,                 // viewer slot 1
  // Pages of the sheets above, registered by the page itself.
  ApproachPage,               // CScanCntrlPage1
  ScanPage,                   // CScanCntrlPage2
  AdvancedScanPage,           // CScanCntrlPage3
  InchwormApproachPage,       // CScanCntrlPageIW
  EsdApproachPage,            // CScanCntrlPageCustomZ
  ServoPage,                  // CServoControlPage1
  ServoAdvancedPage,          // CServoControlPage2
  SignalLevelsPage,           // C2DViewPage1
  OptimizingPage,             // C2DViewPage2
  View3DPages,                // DDDViewPage and the 3-D scale page
  PointSpectroscopyPage,      // the live point-spectroscopy page of viewer slot 0
  EcPage,                     // the live electrochemistry page of viewer slot 1
  PointSpectroscopyRecorder,  // the signal-versus-time page of viewer slot 0
  EcRecorder,                 // the signal-versus-time page of viewer slot 1
  Count
};

// What a window takes part in.
enum WindowRole : uint32_t {
  kRoleToolFrame = 1u << 0,         // belongs to the main window: locked only while the main window exists
  kRoleToolWindow = 1u << 1,        // locked and freed around saving and opening data
  kRoleLockedWithOthers = 1u << 2,  // locked and freed with every window around modal work
  kRoleOnlyWhenVisible = 1u << 3,   // locked with the others only while it is shown
};

struct WindowInfo {
  WindowId id;
  const char* name;  // the window's class, for reports
  uint32_t roles;
  int32_t viewMenuTool;  // the View menu's entry that is checked while the window is shown; 0 none
};

// The fixed description of a window id.
const WindowInfo& DescribeWindow(WindowId id);

// Registers the window under the id (null forgets it). A destroyed window leaves the registry by itself.
void RegisterWindow(WindowId id, WindowHandle window);
// The registered window of the id, or null. Any thread may ask (message boxes of the worker thread
// need the main window as owner); the registry itself is changed on the user-interface thread.
WindowHandle RegisteredWindow(WindowId id);

// Calls fn(info, window) for every registered window that has all of the roles, in id order.
template <typename Fn>
void ForEachRegisteredWindow(uint32_t roles, Fn fn)
{
  for (int i = 0; i < static_cast<int>(WindowId::Count); ++i) {
    const WindowInfo& info = DescribeWindow(static_cast<WindowId>(i));
    if ((info.roles & roles) != roles) continue;
    if (WindowHandle window = RegisteredWindow(info.id)) fn(info, window);
  }
}

// Forgets every window (tests start clean).
void ResetWindowRegistry();

}  // namespace quorra
