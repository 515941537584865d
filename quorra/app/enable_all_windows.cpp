#include "app/enable_all_windows.h"

#include "analysis/analysis_windows.h"
#include "app/app_windows.h"
#include "app/rich_text_dlgs.h"
#include "control/control_windows.h"
#include "display/display_windows.h"
#include "platform/dialog_service.h"

namespace quorra {

void EnableAllWindows(int32_t enable)
{
    DialogService& service = CurrentDialogService();
    const bool on = enable != 0;
    auto apply = [&](WindowHandle window) {
        if (window)
            service.EnableWindow(window, on);
    };

    // The tool frames belong to the main window and are touched only while it exists.
    if (WindowHandle main = MainFrameWindow()) {
        service.EnableWindow(main, on);
        apply(g_displayWindows.viewFrame2D);
        apply(g_controlWindows.scanCntrlPropertyFrame);
        apply(g_controlWindows.servoControlFrame);
    }
    apply(g_controlWindows.bufferAssignDlg);
    apply(g_controlWindows.scopeDlg);
    apply(g_displayWindows.bitmapViewDlg);
    apply(g_displayWindows.bufferInfoDlg);
    apply(g_displayWindows.colorEditorDlg);
    apply(g_analysisWindows.crossSectionDlg);
    apply(g_appWindows.commentsDlg);
    apply(g_controlWindows.acModeDlg);
    apply(g_displayWindows.layoutEditorDlg);
    apply(g_appWindows.scriptEditorDlg);
    apply(g_appWindows.browserDlg);
    apply(g_controlWindows.auxIODlg);
    apply(g_displayWindows.bufferWindowDlg);
    apply(g_analysisWindows.toolboxFrame);
    if (g_appWindows.prefSheet && service.IsWindowVisible(g_appWindows.prefSheet))
        apply(g_appWindows.prefSheet);
    apply(g_richTextOkDlg.Window());
}

}  // namespace quorra
