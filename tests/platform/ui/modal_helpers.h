#pragma once
// Window-test helpers: a widgets application on the offscreen platform and a way to act on a modal
// window from inside the event loop of its exec().
#include <QApplication>
#include <QTimer>
#include <functional>

namespace quorra_test {

inline QApplication* EnsureWidgetsApp()
{
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return app;
    static int argc = 1;
    static char name[] = "platform_tests_ui";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
}

// Calls act once the active modal widget is a W.
template <class W>
void OnModal(std::function<void(W*)> act)
{
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (auto* window = qobject_cast<W*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            act(window);
        }
    });
    timer->start();
}

}  // namespace quorra_test
