#include "app/ui/shell_services.h"

#include "app/services.h"
#include "app/ui/main_frame.h"

namespace quorra {

namespace {

// Each member reaches the main window while it exists; after it is gone the call has nothing to do.
class MainFrameServices : public ShellServicesStandIn {
public:
    void SetStatusText(const char* text) override
    {
        if (g_mainFrame)
            g_mainFrame->SetStatusText(QString::fromLocal8Bit(text));
    }
};

MainFrameServices g_mainFrameServices;

}  // namespace

void InstallShellServices()
{
    RegisterShellServices(&g_mainFrameServices);
}

}  // namespace quorra
