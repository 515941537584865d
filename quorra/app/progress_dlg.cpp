#include "app/progress_dlg.h"

#include <cmath>

#include "platform/cformat.h"

namespace quorra {

CProgressDlg g_progressDlg;

namespace {

// The nearest pixel: a step of width / n pixels added n times may fall a hair short of the width,
// and the bar must still reach its right edge.
int BarPixel(float position)
{
    return static_cast<int>(std::lround(position));
}

}  // namespace

void CProgressDlg::Create(WindowHandle parent)
{
    if (m_view)
        return;
    m_view = CurrentDialogService().CreateProgress(parent);
    // A window that could not be made leaves the dialog uncreated; callers check IsCreated().
    if (!m_view)
        return;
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
    if (m_view)
        m_view->SetCaption(caption ? caption : "");
}

void CProgressDlg::SetStatusText(const char* text)
{
    if (m_view)
        m_view->SetStatusText(text ? text : "");
}

void CProgressDlg::ShowWindow(bool show)
{
    if (!m_view)
        return;
    m_view->Show(show);
    if (show)
        Paint();
}

bool CProgressDlg::IsVisible() const
{
    return m_view && m_view->IsVisible();
}

void CProgressDlg::SetRange(int32_t lower, int32_t upper)
{
    // An empty range has no steps to spread the bar over; dividing by it would make the step
    // infinite.
    if (!m_view || upper == lower)
        return;
    m_step = static_cast<float>(m_view->BarWidth()) / static_cast<float>(upper - lower);
}

void CProgressDlg::StepIt()
{
    if (!m_view)
        return;
    m_view->FillBar(BarPixel(m_position + m_step));
    m_position += m_step;
    m_view->SetPercentText(FormatC("%i %%", static_cast<int>(m_position * m_percentPerPixel)));
}

void CProgressDlg::Paint()
{
    if (m_view)
        m_view->FillBar(BarPixel(m_position));
}

}  // namespace quorra
