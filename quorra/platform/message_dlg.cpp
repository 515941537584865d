#include "platform/message_dlg.h"

#include <cstring>

#include "platform/dialog_service.h"
#include "platform/message_boxes.h"

namespace quorra {

CMessageDlg g_messageDlgs[kMessageDlgCount];

int CMessageDlg::DoModal()
{
  MessageDialogContent content;
  content.caption = kBoxCaption;
  content.text.assign(m_text, strnlen(m_text, kTextSize));
  content.controlsShown = m_showControls != kSwHide;
  content.iconShown = m_showIcon != kSwHide;
  content.flashSeconds = m_flashSeconds;
  // The flag follows the box: unticking it again shows the message again next time.
  return CurrentDialogService().RunMessageDialog(content, [this](bool checked) { m_dontShowAgain = checked ? 1 : 0; });
}

}  // namespace quorra
