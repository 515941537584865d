#pragma once
// Windows of image analysis that the rest of the program locks and frees as a whole around a
// modal operation. Each handle is set when its window is created and cleared when it is
// destroyed; empty means the window does not exist.
#include "platform/window_handle.h"

namespace quorra {

struct AnalysisWindows {
    WindowHandle crossSectionDlg = nullptr;  // CCrossSectionDlg
    WindowHandle toolboxFrame = nullptr;     // CToolboxFrame, the filter tool box of the Data Buffers window
};

extern AnalysisWindows g_analysisWindows;

}  // namespace quorra
