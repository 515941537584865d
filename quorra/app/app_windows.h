#pragma once
// Windows of the application shell that other code reaches by handle: the main window (owner of
// every message box) and the modeless windows that have no subsystem folder of their own here yet.
// Each handle is set when its window is created and cleared when it is destroyed.
#include "platform/window_handle.h"

namespace quorra {

// The main window; empty until it exists. Read from any thread (boxes of the acquisition thread).
WindowHandle MainFrameWindow();
void SetMainFrameWindow(WindowHandle window);

struct AppWindows {
    WindowHandle commentsDlg = nullptr;      // CCommentsDlg
    WindowHandle scriptEditorDlg = nullptr;  // CScriptEditorDlg
    WindowHandle browserDlg = nullptr;       // CBrowserDlg
    WindowHandle prefSheet = nullptr;        // CPrefSheet, the setup property sheet
};
extern AppWindows g_appWindows;

// Forgets every handle of this file (tests start clean).
void ResetAppWindows();

}  // namespace quorra
