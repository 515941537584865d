#include <QApplication>

#include "app/ui/main_frame.h"
#include "app/ui/ui_services.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    CMainFrameDlg frame;
    quorra::InstallUiServices(&frame);
    frame.showMaximized();
    return app.exec();
}
