#pragma once
// The main window's command table: every tool of the main bar is one click carrying its id, and
// the id alone chooses the command. Ids 1 to 132 are fixed tools and menu items, 20001 to 20324
// the entries of the five file-list menus.
namespace quorra {

enum class MainCommand {
  None,  // sub-menus (12, 14, 115, 118, 119, 120, 121, 129) and ids no table names
  // Windows shown or raised.
  TogglePointSpectroscopyPage,   // 1
  ToggleEcPage,                  // 2
  RaiseColorEditor,              // 3
  LayoutEditor,                  // 4
  RaiseRenderingFrame,           // 17
  RaiseSignalMonitor,            // 18
  RaiseBufferInfo,               // 19
  RaiseScanControlFrame,         // 20
  RaiseDataBuffers,              // 21
  RaiseBitmapView,               // 22
  RaiseCrossSection,             // 23
  RaisePointSpectroscopyViewer,  // 25
  RaiseEcViewer,                 // 31
  RaiseComments,                 // 40
  ToggleCrossSection,            // 64
  ToggleSignalMonitor,           // 65
  RaiseAcMode,                   // 68, 98
  RaiseAuxIo,                    // 69
  RaiseScriptEditor,             // 87
  RaiseServoFrame,               // 110
  RaiseBufferAssignment,         // 111
  RaiseFilterToolbox,            // 113
  // Other commands.
  HelpContents,         // 10
  About,                // 11
  CreatePreferenceSet,  // 34
  SavePreferenceSet,    // 35
  Setup,                // 36
  DesktopSaveAs,        // 37
  EnterViewOnly,        // 38
  LeaveViewOnly,        // 39
  ReloadDesktop,        // 41
  SwitchEcCell,         // 61
  ReloadPreferenceSet,  // 62
  EditSpsProfile,       // 72
  EditEcProfile,        // 82
  CalibrationGuide,     // 83
  PulseScriptEc,        // 84
  PulseScriptSps,       // 85
  RunScript,            // 86
  DefaultDesktop,       // 88
  TileEc,               // 89
  TileSps,              // 90 (also the "Info Field" tool)
  CascadeSps,           // 91
  CascadeEc,            // 92 (also the "Time" tool)
  EnableGroup,          // 93
  Exit,                 // 124
  ModeStm,              // 125
  SaveDesktop,          // 126
  ModeAcAfm,            // 127
  ModeAfm,              // 128
  Homepage,             // 130
  Feedback,             // 131
  SoftwareUpdate,       // 132
  // File-list entries.
  PreferenceSetEntry,  // 20001-20064
  ScannerEntry,        // 20065-20128
  DesktopEntry,        // 20129-20192
  ColorTableEntry,     // 20193-20258
  ScriptEntry,         // 20259-20324
};

MainCommand CommandForTool(int id);

// Tools whose windows are raised or toggled and the form of the command.
enum class WindowForm { Raise, Toggle };

}  // namespace quorra
