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
};

ControlWindowServices g_controlWindowServices;

}  // namespace

void InstallControlServices()
{
    RegisterControlServices(&g_controlWindowServices);
}

}  // namespace quorra
