#pragma once
#include <QMainWindow>

// The program's main window: full-screen frame with the menu and tool bars and the status line.
class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    explicit CMainFrame(QWidget* parent = nullptr);
};
