#pragma once
// Puts the Qt back-ends of the message and dialog services in place and makes the main window the
// owner of every box and modal dialog for as long as it lives.
#include <QWidget>

namespace quorra {

void InstallUiServices(QWidget* mainWindow);

}  // namespace quorra
