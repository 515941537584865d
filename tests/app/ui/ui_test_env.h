#pragma once
// The application object of the window tests (offscreen platform).
#include <QApplication>

namespace quorra_test {

inline QApplication* EnsureWidgetsApp()
{
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return app;
    static int argc = 1;
    static char name[] = "app_tests_ui";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
}

}  // namespace quorra_test
