#include "platform/ui_wait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QPointer>
#include <QThread>
#include <QWindow>

namespace quorra {

namespace {

bool IsUserInput(QEvent::Type type)
{
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
      return true;
    default:
      return false;
  }
}

// Lets user input through only to the answering window and its controls. The native windows
// pass it on to the control under the pointer or with the focus, which is where it is judged;
// a shortcut goes to its action, which no answering window owns.
class UserInputGate : public QObject {
 public:
  explicit UserInputGate(QObject* answering) : m_answering(answering) {}

 protected:
  bool eventFilter(QObject* receiver, QEvent* event) override
  {
    if (!IsUserInput(event->type()) || qobject_cast<QWindow*>(receiver)) return false;
    for (QObject* o = receiver; o; o = o->parent())
      if (o == m_answering) return false;
    return true;
  }

 private:
  QPointer<QObject> m_answering;
};

}  // namespace

void WaitKeepingWindowsPainted(int milliseconds, WindowHandle answering)
{
  if (milliseconds <= 0) return;
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || QThread::currentThread() != app->thread()) {
    QThread::msleep(static_cast<unsigned long>(milliseconds));
    return;
  }
  UserInputGate gate(answering);
  if (answering) app->installEventFilter(&gate);
  const QEventLoop::ProcessEventsFlags flags = answering ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents;
  QDeadlineTimer deadline(milliseconds);
  while (!deadline.hasExpired()) {
    QCoreApplication::processEvents(flags, 10);
    QThread::msleep(static_cast<unsigned long>(std::min<qint64>(5, deadline.remainingTime())));
  }
  if (answering) app->removeEventFilter(&gate);
}

}  // namespace quorra
