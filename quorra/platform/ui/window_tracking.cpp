/*
 * Fills a handle slot, which must outlive the window, and empties it at the window's destruction
 * if it still holds that window.
 */
#include "platform/ui/window_tracking.h"

namespace quorra {

void TrackWindow(WindowHandle& slot, QWidget* window)
{
    slot = window;
    if (!window)
        return;
    QObject::connect(window, &QObject::destroyed, [&slot, window] {
        if (slot == window)
            slot = nullptr;
    });
}

}  // namespace quorra
