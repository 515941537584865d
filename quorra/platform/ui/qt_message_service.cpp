/*
 * Turns a MessageBoxRequest into a QMessageBox and its button back into a result code. Show picks
 * one of three paths by thread and button set, and in each of them MakeBox runs on the thread of
 * the application object. The owner travels as a QPointer and is looked up only when the box is
 * built. The two button switches mirror each other, so a new result code needs a case in both.
 */
#include "platform/ui/qt_message_service.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QThread>

#include "platform/ansi_text.h"

namespace quorra {

namespace {

QMessageBox::StandardButton StandardButtonOf(int result)
{
  switch (result) {
    case kIdOk:
      return QMessageBox::Ok;
    case kIdCancel:
      return QMessageBox::Cancel;
    case kIdYes:
      return QMessageBox::Yes;
    case kIdNo:
      return QMessageBox::No;
    case kIdAbort:
      return QMessageBox::Abort;
    case kIdRetry:
      return QMessageBox::Retry;
    case kIdIgnore:
      return QMessageBox::Ignore;
    default:
      return QMessageBox::NoButton;
  }
}

int ResultOf(int standardButton)
{
  switch (standardButton) {
    case QMessageBox::Ok:
      return kIdOk;
    case QMessageBox::Cancel:
      return kIdCancel;
    case QMessageBox::Yes:
      return kIdYes;
    case QMessageBox::No:
      return kIdNo;
    case QMessageBox::Abort:
      return kIdAbort;
    case QMessageBox::Retry:
      return kIdRetry;
    case QMessageBox::Ignore:
      return kIdIgnore;
    default:
      return kBoxFailed;
  }
}

QMessageBox::Icon IconOf(BoxIcon icon)
{
  switch (icon) {
    case BoxIcon::Exclamation:
      return QMessageBox::Warning;
    case BoxIcon::Stop:
      return QMessageBox::Critical;
    case BoxIcon::Question:
      return QMessageBox::Question;
    case BoxIcon::Information:
      return QMessageBox::Information;
    case BoxIcon::None:
      return QMessageBox::NoIcon;
  }
  return QMessageBox::NoIcon;
}

// Builds the box on the UI thread. The owner may have gone since a worker asked for the box.
QMessageBox* MakeBox(const MessageBoxRequest& request, QWidget* owner)
{
  auto* box = new QMessageBox(owner);
  box->setWindowTitle(AnsiToQString(request.caption));
  box->setTextFormat(Qt::PlainText);  // texts are never markup, whatever they contain
  box->setText(AnsiToQString(request.text));
  box->setIcon(IconOf(request.icon));
  QMessageBox::StandardButtons buttons;
  // NoButton is zero, so a result without a Qt button adds nothing to the set.
  for (int result : ButtonResults(request.buttons)) buttons |= StandardButtonOf(result);
  box->setStandardButtons(buttons);
  // Must follow setStandardButtons, because Qt looks for the default among the buttons already
  // added.
  box->setDefaultButton(StandardButtonOf(DefaultResult(request)));
  box->setWindowFlag(Qt::WindowStaysOnTopHint, request.topmost);
  return box;
}

QWidget* OwnerWidget(const QPointer<QObject>& owner)
{
  // Null for a destroyed owner or one that is not a widget; the box then has no parent.
  return qobject_cast<QWidget*>(owner.data());
}

}  // namespace

int QtMessageService::Show(const MessageBoxRequest& request)
{
  QCoreApplication* app = QCoreApplication::instance();
  if (!qobject_cast<QApplication*>(app)) return kBoxFailed;
  const QPointer<QObject> owner(request.owner);

  if (QThread::currentThread() == app->thread()) {
    QMessageBox* box = MakeBox(request, OwnerWidget(owner));
    const int result = ResultOf(box->exec());
    delete box;
    return result;
  }

  if (request.buttons == BoxButtons::Ok) {
    // The request is captured by value because Show may return before the box is built.
    QMetaObject::invokeMethod(
        app,
        [request, owner] {
          QMessageBox* box = MakeBox(request, OwnerWidget(owner));
          // open() returns at once, so the box has to delete itself when closed.
          box->setAttribute(Qt::WA_DeleteOnClose);
          box->open();
        },
        Qt::QueuedConnection);
    return kIdOk;
  }

  // Stays the answer if the call below never runs.
  int result = kBoxFailed;
  // Capturing by reference works because the caller blocks until the lambda ends. On the UI thread
  // this would deadlock, which the first branch rules out.
  QMetaObject::invokeMethod(
      app,
      [&request, &result, owner] {
        QMessageBox* box = MakeBox(request, OwnerWidget(owner));
        result = ResultOf(box->exec());
        delete box;
      },
      Qt::BlockingQueuedConnection);
  return result;
}

}  // namespace quorra
