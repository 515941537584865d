#pragma once
// Windows of the image display that the rest of the program locks and frees as a whole around a
// modal operation. Each handle is set when its window is created and cleared when it is
// destroyed; empty means the window does not exist.
#include "platform/window_handle.h"

namespace quorra {

struct DisplayWindows {
    WindowHandle viewFrame2D = nullptr;      // C2DViewFrame, "Data Rendering"
    WindowHandle bitmapViewDlg = nullptr;    // CBitmapViewDlg
    WindowHandle bufferInfoDlg = nullptr;    // CBufferInfoDlg
    WindowHandle colorEditorDlg = nullptr;   // CColorEditorDlg
    WindowHandle layoutEditorDlg = nullptr;  // CLayoutEditorDlg
    WindowHandle bufferWindowDlg = nullptr;  // CBufferWindowDlg, "Data Buffers"
};

extern DisplayWindows g_displayWindows;

}  // namespace quorra
