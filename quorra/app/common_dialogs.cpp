/*
 * Overwrites each long-lived dialog instance with a freshly constructed one, the message dialogs
 * element by element, which drops whatever the old members held.
 */
#include "app/common_dialogs.h"

#include "app/progress_dlg.h"
#include "app/rich_text_dlgs.h"
#include "platform/input_request_dlg.h"
#include "platform/message_dlg.h"

namespace quorra {

void ResetCommonDialogs()
{
  g_inputRequestDlg = CInputRequestDlg{};
  for (CMessageDlg& dlg : g_messageDlgs) dlg = CMessageDlg{};
  g_richTextOkDlg = CRichTextOkDlg{};
  g_richTextSkipDlg = CRichTextSkipDlg{};
  g_progressDlg = CProgressDlg{};
}

}  // namespace quorra
