#include "control/ui/control_services.h"

#include <QWidget>

#include "control/frame_titles.h"
#include "control/services.h"
#include "data/buffer_banks.h"
#include "data/view_only_state.h"
#include "platform/window_registry.h"

namespace quorra {

namespace {

void TitleFrame(WindowId id, const char* caption)
{
    if (auto* frame = qobject_cast<QWidget*>(RegisteredWindow(id)))
        frame->setWindowTitle(QString::fromLatin1(
            ControlFrameTitle(caption, *g_bufferTable[g_currentBuffer], g_viewOnly != 0).c_str()));
}

class ControlWindowServices : public ControlServicesStandIn {
public:
    void UpdateScanControlTitle() override { TitleFrame(WindowId::ScanControlFrame, "Scan and Approach Control"); }
    void UpdateServoControlTitle() override { TitleFrame(WindowId::ServoControlFrame, "Servo Control"); }
    // The view-only state takes the acquisition pages as whole windows, each page that exists.
    void EnableAcquisitionPages(bool enable) override
    {
        for (WindowId id : {WindowId::ServoPage, WindowId::ServoAdvancedPage, WindowId::ApproachPage,
                            WindowId::InchwormApproachPage, WindowId::EsdApproachPage, WindowId::ScanPage,
                            WindowId::AdvancedScanPage})
            if (auto* page = qobject_cast<QWidget*>(RegisteredWindow(id)))
                page->setEnabled(enable);
    }
};

ControlWindowServices g_controlWindowServices;

}  // namespace

void InstallControlServices()
{
    RegisterControlServices(&g_controlWindowServices);
}

}  // namespace quorra
