/*
 * Holds the calling thread for the given time: on the application's thread in slices of event
 * serving and short sleeps, elsewhere in one sleep.
 */
#include "app/ui_wait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

namespace quorra {

void WaitKeepingWindowsPainted(int milliseconds)
{
    if (milliseconds <= 0)
        return;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) {
        QThread::msleep(static_cast<unsigned long>(milliseconds));
        return;
    }
    QDeadlineTimer deadline(milliseconds);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
        // Cut to the time left, so the last sleep does not overrun the deadline.
        QThread::msleep(static_cast<unsigned long>(std::min<qint64>(5, deadline.remainingTime())));
    }
}

}  // namespace quorra
