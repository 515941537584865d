#pragma once
// Windows of instrument control that the rest of the program locks and frees as a whole around a
// modal operation. Each handle is set when its window is created and cleared when it is
// destroyed; empty means the window does not exist.
#include "platform/window_handle.h"

namespace quorra {

struct ControlWindows {
    WindowHandle scanCntrlPropertyFrame = nullptr;  // CScanCntrlPropertyFrame, "Scan and Approach Control"
    WindowHandle servoControlFrame = nullptr;       // CServoControlFrame, "Servo Control"
    WindowHandle bufferAssignDlg = nullptr;         // CBufferAssignDlg
    WindowHandle scopeDlg = nullptr;                // CScopeDlg, the signal monitor
    WindowHandle acModeDlg = nullptr;               // CACModeDlg, "AC Mode Controls"
    WindowHandle auxIODlg = nullptr;                // CAuxIODlg
};

extern ControlWindows g_controlWindows;

}  // namespace quorra
