#include "display/ui/display_services.h"

#include <QTabWidget>
#include <QWidget>

#include "app/ui/image_printing.h"
#include "data/open_commands.h"
#include "display/services.h"
#include "display/tile_drawing.h"
#include "display/ui/buffer_window.h"
#include "platform/window_registry.h"

namespace quorra {

namespace {

QTabWidget* RenderingSheet()
{
    auto* frame = qobject_cast<QWidget*>(RegisteredWindow(WindowId::RenderingFrame));
    return frame ? frame->findChild<QTabWidget*>() : nullptr;
}

class DisplayWindowServices : public DisplayServicesStandIn {
public:
    void DrawAcquiredLines() override { quorra::DrawAcquiredLines(); }
    void ActivateRenderingPage(int index) override
    {
        if (QTabWidget* sheet = RenderingSheet(); sheet && index >= 0 && index < sheet->count())
            sheet->setCurrentIndex(index);
    }
    bool IsColorEditorVisible() override
    {
        QWidget* editor = ColorEditor();
        return editor && editor->isVisible();
    }
    void RedrawColorEditor() override
    {
        if (QWidget* editor = ColorEditor())
            editor->update();
    }

    int OpenDataFile(const char* path) override
    {
        return OpenDataFileCommand(kOpenDataCommand, RegisteredWindow(WindowId::DataBuffers), path);
    }
    void PrintImage() override { PrintImageToDefaultPrinter(); }

    // The image window has no mouse tools, markers or stored cross sections yet; what it keeps
    // of its icons is renewed.
    void ResetImageWindow() override { ForgetIconPositions(); }
    void RecalcLayoutAspect() override
    {
        if (auto* window = qobject_cast<CBufferWindowDlg*>(RegisteredWindow(WindowId::DataBuffers)))
            window->RecalcLayoutAspect();
    }

private:
    static QWidget* ColorEditor() { return qobject_cast<QWidget*>(RegisteredWindow(WindowId::ColorEditor)); }
};

DisplayWindowServices g_displayWindowServices;

}  // namespace

void InstallDisplayServices()
{
    RegisterDisplayServices(&g_displayWindowServices);
}

}  // namespace quorra
