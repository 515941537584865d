#include "app/ui/main_frame.h"

#include "app/app_info.h"

CMainFrame::CMainFrame(QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle(QString::fromLatin1(quorra::kTitlePrefix) + QString::fromLatin1(quorra::kProgramVersion));
    setCentralWidget(new QWidget(this));
}
