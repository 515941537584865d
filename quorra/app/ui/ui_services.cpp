/*
 * Creates the Qt services once as function-local statics and hands their addresses to the
 * installers, so they live until the program ends and a second call installs the same objects
 * again. Given a main window, it also makes that window the dialog owner and the main frame
 * window.
 */
#include "app/ui/ui_services.h"

#include "commands/ui/file_preview_panel.h"
#include "data/ui/raw_import_panel.h"
#include "platform/app_windows.h"
#include "platform/ui/qt_dialog_service.h"
#include "platform/ui/qt_file_dialog_service.h"
#include "platform/ui/qt_message_service.h"
#include "platform/ui/qt_print_service.h"
#include "platform/ui/window_service_qt.h"

namespace quorra {

void InstallUiServices(QWidget* mainWindow)
{
  static QtMessageService messageService;
  static QtDialogService dialogService;
  static QtPrintService printService;
  static QtFileDialogService fileDialogService;
  // Pages reach their controls by id and draw their scales through the window service.
  static QtWindowService windowService;
  InstallWindowService(&windowService);
  InstallMessageService(&messageService);
  InstallDialogService(&dialogService);
  InstallPrintService(&printService);
  InstallFileDialogService(&fileDialogService);
  RegisterRawImportPanel();
  RegisterFilePreviewPanel();
  if (!mainWindow) return;
  dialogService.SetDialogOwner(mainWindow);
  SetMainFrameWindow(mainWindow);
  QObject::connect(mainWindow, &QObject::destroyed, [mainWindow] {
    // Cleared only while it still names this window, so a window registered later in its place is
    // kept.
    if (MainFrameWindow() == mainWindow) SetMainFrameWindow(nullptr);
  });
}

}  // namespace quorra
