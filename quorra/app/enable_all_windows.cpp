#include "app/enable_all_windows.h"

#include "platform/app_windows.h"
#include "platform/dialog_service.h"
#include "platform/window_registry.h"

namespace quorra {

void EnableAllWindows(int32_t enable)
{
  DialogService& service = CurrentDialogService();
  const bool on = enable != 0;
  // The tool frames belong to the main window and are touched only while it exists.
  const WindowHandle main = MainFrameWindow();
  if (main) service.EnableWindow(main, on);
  ForEachRegisteredWindow(kRoleLockedWithOthers, [&](const WindowInfo& info, WindowHandle window) {
    if ((info.roles & kRoleToolFrame) && !main) return;
    if ((info.roles & kRoleOnlyWhenVisible) && !service.IsWindowVisible(window)) return;
    service.EnableWindow(window, on);
  });
}

}  // namespace quorra
