/*
 * Passes the title and text held in two fixed buffers to the dialog service, for a window that
 * stays open or for a modal run. Callers fill the members first, then call Show or DoModal. The
 * modeless window must be created before that, otherwise Show and Refresh do nothing.
 */
#include "app/rich_text_dlgs.h"

#include <cstring>
#include <string>

#include "platform/window_registry.h"

namespace quorra {

CRichTextOkDlg g_richTextOkDlg;
CRichTextSkipDlg g_richTextSkipDlg;

namespace {

std::string Title(const RichTextDlgMembers& dlg)
{
  // strnlen stops at the array's end, so a completely filled title without a terminator is still
  // read within bounds.
  return std::string(dlg.m_title, strnlen(dlg.m_title, RichTextDlgMembers::kTitleSize));
}

std::string Text(const RichTextDlgMembers& dlg)
{
  return std::string(dlg.m_text, strnlen(dlg.m_text, RichTextDlgMembers::kTextSize));
}

}  // namespace

RichTextSkipButtons SkipDlgButtons(int32_t buttons)
{
  RichTextSkipButtons shown;
  // 1114 is even, so the odd test alone would leave Cancel out.
  shown.cancelShown = buttons % 2 != 0 || buttons == kIdSkip;
  shown.skipShown = buttons == kIdSkip;
  return shown;
}

void CRichTextOkDlg::Create(WindowHandle parent)
{
  if (m_view) return;
  m_view = CurrentDialogService().CreateRichTextOk(parent);
  if (this == &g_richTextOkDlg) RegisterWindow(WindowId::RichTextMessage, Window());
}

WindowHandle CRichTextOkDlg::Window() const
{
  return m_view ? m_view->Window() : nullptr;
}

bool CRichTextOkDlg::IsVisible() const
{
  return m_view && m_view->IsVisible();
}

void CRichTextOkDlg::Show(bool show)
{
  if (!m_view) return;
  if (show) Refresh();
  m_view->Show(show);
}

void CRichTextOkDlg::Refresh()
{
  if (m_view) m_view->SetContent(Title(*this), Text(*this));
}

int CRichTextSkipDlg::DoModal()
{
  return CurrentDialogService().RunRichTextSkip(Title(*this), Text(*this), SkipDlgButtons(m_buttons));
}

}  // namespace quorra
