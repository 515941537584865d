// MsgBox and InputBox: the two message members that VBScript's own functions of those names reach
// in this program, so that a script's questions appear over the program's window.
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

#include "platform/ansi_text.h"
#include "platform/app_windows.h"
#include "platform/cformat.h"
#include "platform/input_request_dlg.h"
#include "platform/message_service.h"
#include "scripting/automation_object.h"

namespace quorra::automation {

namespace {

constexpr char kScriptCaption[] = "VBScript: Tarvix";
constexpr int kQuestionSystemModal = 0x1020;

// The caption a title argument gives: its text when it holds a string, else the script caption.
std::string CaptionFrom(const Value& title)
{
  return title.type == VarType::String ? QStringToAnsi(title.text) : std::string(kScriptCaption);
}

// A message-box style word as the script gives it: buttons in the low digit, the icon in the
// second, the default button in the third.
MessageBoxRequest MessageBoxFromStyle(int style)
{
  MessageBoxRequest r;
  // The button sets in the order of their style numbers 0 to 5; a number past them is a plain OK box.
  constexpr BoxButtons kSets[] = {BoxButtons::Ok,          BoxButtons::OkCancel, BoxButtons::AbortRetryIgnore,
                                  BoxButtons::YesNoCancel, BoxButtons::YesNo,    BoxButtons::RetryCancel};
  const int set = style & 0xF;
  r.buttons = set < int(std::size(kSets)) ? kSets[set] : BoxButtons::Ok;
  // The icons in the order of their style numbers 0x00 to 0x40: none, stop, question, exclamation, information.
  constexpr BoxIcon kIcons[] = {BoxIcon::None, BoxIcon::Stop, BoxIcon::Question, BoxIcon::Exclamation,
                                BoxIcon::Information};
  const int icon = (style & 0xF0) >> 4;
  r.icon = icon < int(std::size(kIcons)) ? kIcons[icon] : BoxIcon::None;
  r.defaultButton = (style >> 8) & 0xF;
  return r;
}

// The buttons read as a number and truncated; one that no Long holds refuses the call.
int ButtonsStyle(const Value& buttons)
{
  return int(MemberCall::Truncated(buttons, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

Value CallMsgBox(MemberCall& c)
{
  const Value& buttons = c.Arg(1);
  const int style = buttons.type == VarType::Empty ? kQuestionSystemModal : ButtonsStyle(buttons);
  MessageBoxRequest request = MessageBoxFromStyle(style);
  request.owner = MainFrameWindow();
  request.caption = CaptionFrom(c.Arg(2));
  request.text = c.Ansi(0);
  return Value::MakeLong(CurrentMessageService().Show(request));
}

Value CallInputBox(MemberCall& c)
{
  CInputRequestDlg& dlg = g_inputRequestDlg;
  std::memset(dlg.m_answer, 0, sizeof dlg.m_answer);
  FormatCInto(dlg.m_title, sizeof dlg.m_title, "%s", CaptionFrom(c.Arg(1)).c_str());
  FormatCInto(dlg.m_prompt, sizeof dlg.m_prompt, "%s", c.Ansi(0).c_str());
  const Value& preset = c.Arg(2);
  switch (preset.type) {
    case VarType::String:
      FormatCInto(dlg.m_answer, sizeof dlg.m_answer, "%s", QStringToAnsi(preset.text).c_str());
      break;
    case VarType::Single:
    case VarType::Double:
      FormatCInto(dlg.m_answer, sizeof dlg.m_answer, "%f", preset.number);
      break;
    case VarType::Long:
    case VarType::Short:
    case VarType::Byte:
      FormatCInto(dlg.m_answer, sizeof dlg.m_answer, "%i", int(preset.number));
      break;
    case VarType::Boolean:
      FormatCInto(dlg.m_answer, sizeof dlg.m_answer, "%s", preset.number != 0 ? "TRUE" : "FALSE");
      break;
    default:
      break;
  }
  // Whichever button closed it, the answer field is the result.
  dlg.DoModal();
  return Value::MakeString(AnsiToQString(std::string(dlg.m_answer, strnlen(dlg.m_answer, sizeof dlg.m_answer))));
}

constexpr MemberHandler kMessageMembers[] = {
    {176, nullptr, nullptr, CallMsgBox},
    {177, nullptr, nullptr, CallInputBox},
};

}  // namespace

std::span<const MemberHandler> MessageMemberHandlers()
{
  return kMessageMembers;
}

}  // namespace quorra::automation
