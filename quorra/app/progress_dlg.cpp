#include "app/progress_dlg.h"

#include <cmath>
#include <string>

#include "platform/cformat.h"
#include "platform/ui_calls.h"

namespace quorra {

CProgressDlg g_progressDlg;

namespace {

// The nearest pixel: a step of width / n pixels added n times may fall a hair short of the width,
// and the bar must still reach its right edge.
int BarPixel(float position)
{
  return static_cast<int>(std::lround(position));
}

// Flash and firmware work runs on a thread of its own, but the window belongs to the UI thread:
// what that work does to the bar is handed over and done there, in the order it was asked.
template <class Call>
bool HandedToUiThread(Call&& call)
{
  if (OnUiThread()) return false;
  PostToUi(std::forward<Call>(call));
  return true;
}

}  // namespace

void CProgressDlg::Create(WindowHandle parent)
{
  // Only the UI thread makes windows; work on another thread finds the dialog made or goes without.
  if (m_view || !OnUiThread()) return;
  m_view = CurrentDialogService().CreateProgress(parent);
  // A window that could not be made leaves the dialog uncreated; callers check IsCreated().
  if (!m_view) return;
  m_position = 0.0f;
  m_step = 1.0f;
  m_barHeight = m_view->BarHeight();
  const int width = m_view->BarWidth();
  m_percentPerPixel = width > 0 ? 100.0f / static_cast<float>(width) : 0.0f;
}

WindowHandle CProgressDlg::Window() const
{
  return m_view ? m_view->Window() : nullptr;
}

void CProgressDlg::SetWindowText(const char* caption)
{
  if (HandedToUiThread([this, text = std::string(caption ? caption : "")] { SetWindowText(text.c_str()); })) return;
  if (m_view) m_view->SetCaption(caption ? caption : "");
}

void CProgressDlg::SetStatusText(const char* text)
{
  if (HandedToUiThread([this, copy = std::string(text ? text : "")] { SetStatusText(copy.c_str()); })) return;
  if (m_view) m_view->SetStatusText(text ? text : "");
}

void CProgressDlg::ShowWindow(bool show)
{
  if (HandedToUiThread([this, show] { ShowWindow(show); })) return;
  if (!m_view) return;
  m_view->Show(show);
  if (show) Paint();
}

bool CProgressDlg::IsVisible() const
{
  return m_view && m_view->IsVisible();
}

void CProgressDlg::SetRange(int32_t lower, int32_t upper)
{
  if (HandedToUiThread([this, lower, upper] { SetRange(lower, upper); })) return;
  // An empty range has no steps to spread the bar over; dividing by it would make the step
  // infinite.
  if (!m_view || upper == lower) return;
  m_step = static_cast<float>(m_view->BarWidth()) / static_cast<float>(upper - lower);
}

void CProgressDlg::StepIt()
{
  if (HandedToUiThread([this] { StepIt(); })) return;
  if (!m_view) return;
  m_view->FillBar(BarPixel(m_position + m_step));
  m_position += m_step;
  m_view->SetPercentText(FormatC("%i %%", static_cast<int>(m_position * m_percentPerPixel)));
}

void CProgressDlg::Paint()
{
  if (HandedToUiThread([this] { Paint(); })) return;
  if (m_view) m_view->FillBar(BarPixel(m_position));
}

void CProgressDlg::SetPos(float pixels)
{
  if (HandedToUiThread([this, pixels] { SetPos(pixels); })) return;
  m_position = pixels;
}

void CProgressDlg::SetStep(float pixels)
{
  if (HandedToUiThread([this, pixels] { SetStep(pixels); })) return;
  m_step = pixels;
}

}  // namespace quorra
