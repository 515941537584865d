/*
 * Hands a plain message box to the current message service and puts converted text on Qt's
 * clipboard.
 */
#include "platform/framework_calls.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>

#include "platform/ansi_text.h"
#include "platform/message_boxes.h"
#include "platform/message_service.h"

namespace quorra {

int ShowFrameworkMessage(const char* text, bool systemModal)
{
  MessageBoxRequest box;
  box.caption = kBoxCaption;
  box.text = text;
  box.buttons = BoxButtons::Ok;
  box.icon = BoxIcon::Exclamation;
  box.topmost = systemModal;
  return CurrentMessageService().Show(box);
}

int CopyTextToClipboard(const char* text, WindowHandle)
{
  if (!text || !*text) return 0;
  // The cast gives null without an application object or with a plain QCoreApplication, so such a
  // run returns 0 before touching the clipboard.
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return 0;
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard) return 0;
  clipboard->setText(AnsiToQString(text));
  return 1;
}

}  // namespace quorra
