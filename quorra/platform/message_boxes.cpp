/*
 * Turns each kind of report or question into a choice of buttons and icon, which ShowBox completes
 * with caption, owner and topmost flag and passes to the current message service. The service's
 * result goes back to the caller unchanged, except in AskConfirmation, which translates it into a
 * character.
 */
#include "platform/message_boxes.h"

#include <string>

#include "platform/app_windows.h"

namespace quorra {

namespace {

// A null text is shown as an empty one. defaultButton counts from 0 in the order of the buttons,
// so 1 is No in a Yes/No box.
int ShowBox(WindowHandle owner, const char* text, BoxButtons buttons, BoxIcon icon, int defaultButton = 0)
{
  MessageBoxRequest request;
  request.owner = owner;
  request.caption = kBoxCaption;
  request.text = text ? text : "";
  request.buttons = buttons;
  request.icon = icon;
  request.defaultButton = defaultButton;
  request.topmost = true;
  return CurrentMessageService().Show(request);
}

}  // namespace

int ShowWarning(WindowHandle, const char* text)
{
  return ShowBox(MainFrameWindow(), text, BoxButtons::Ok, BoxIcon::Exclamation);
}

int ShowInformation(WindowHandle, const char* text)
{
  return ShowBox(MainFrameWindow(), text, BoxButtons::Ok, BoxIcon::Information);
}

int ShowStopMessage(WindowHandle, const char* text)
{
  return ShowBox(MainFrameWindow(), text, BoxButtons::Ok, BoxIcon::Stop);
}

int ShowError(WindowHandle, const char* text)
{
  return ShowBox(MainFrameWindow(), text, BoxButtons::Ok, BoxIcon::Stop);
}

int AskYesNo(WindowHandle, const char* text)
{
  return ShowBox(MainFrameWindow(), text, BoxButtons::YesNo, BoxIcon::Question);
}

int AskYesNoOwned(WindowHandle window, const char* text)
{
  return ShowBox(window, text, BoxButtons::YesNo, BoxIcon::Question);
}

int AskYesNoCancel(WindowHandle, const char* text)
{
  return ShowBox(MainFrameWindow(), text, BoxButtons::YesNoCancel, BoxIcon::Question);
}

int ConfirmOverwrite(const char* path)
{
  // The path must not be null, since a std::string is built from it.
  const std::string question = std::string(path) + " already exists! Overwrite ?";
  return AskYesNo(MainFrameWindow(), question.c_str());
}

int AskOkCancel(WindowHandle, const char* text)
{
  return ShowBox(MainFrameWindow(), text, BoxButtons::OkCancel, BoxIcon::Question);
}

int ShowSevereProblem(WindowHandle window, const char* text)
{
  // Sized to the text: a long text is shown whole rather than cut or overrun.
  std::string message = "Program has encountered a severe problem:\n";
  if (text) message += text;
  return ShowError(window, message.c_str());
}

int AskConfirmation(WindowHandle, int mode, const char* text, char currentAnswer, char* answer)
{
  const bool okOnly = mode == 1;
  // With mode 0 and currentAnswer 27 the index is 1, so Enter gives No and *answer becomes 27;
  // with 'O' it is 0, so Enter gives Yes and 'O'. Mode 1 has one button and needs index 0.
  const int defaultButton = (okOnly || currentAnswer == 'O' || currentAnswer == 'C') ? 0 : 1;
  const int result = ShowBox(MainFrameWindow(), text, okOnly ? BoxButtons::Ok : BoxButtons::YesNo,
                             okOnly ? BoxIcon::Exclamation : BoxIcon::Question, defaultButton);
  // A box that failed to appear counts as cancelled: a stale 'O' left from an earlier question
  // would otherwise read as yes.
  if (answer) *answer = (result == kIdOk || result == kIdYes) ? 'O' : kCancelAnswer;
  // The result is 1 whatever was chosen, so the choice can be read only through answer.
  return 1;
}

}  // namespace quorra
