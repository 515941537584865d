#pragma once
// Puts the Qt back-ends of the message, dialog and print services in place. Called right after the
// application object exists, so that boxes of the early start-up reach the screen too, and again
// with the main window once it exists: from then on that window owns every box and modal dialog,
// for as long as it lives.
#include <QWidget>

namespace quorra {

void InstallUiServices(QWidget* mainWindow = nullptr);

}  // namespace quorra
