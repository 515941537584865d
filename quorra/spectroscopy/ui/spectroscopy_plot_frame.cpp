#include "spectroscopy/ui/spectroscopy_plot_frame.h"

#include <algorithm>

#include "spectroscopy/plot_layout.h"

namespace quorra {

CSpectroscopyPlotFrame::CSpectroscopyPlotFrame(SpectroscopyPage& page, QWidget* parent) : QWidget(parent), m_page(page)
{
  setObjectName("plot frame");
  setMinimumSize(200, 120);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void CSpectroscopyPlotFrame::AddPlot(int channel, QWidget* plot)
{
  if (channel < 0 || channel > 2 || !plot) return;
  plot->setParent(this);
  m_plots[channel] = plot;
  // The frame lays the plots out, so it claims the width a plot needs and the plot takes the width
  // it is given: a plot kept at its own minimum would be cut off where the frame is narrower (the
  // compact view, or controls beside it that have grown).
  setMinimumWidth(std::max(minimumWidth(), plot->minimumWidth()));
  plot->setMinimumWidth(0);
  Arrange();
}

void CSpectroscopyPlotFrame::Arrange()
{
  PlotSpan spans[3];
  ArrangePlotAreas(PlotLayout(m_page), 0, height(), spans);
  for (int channel = 0; channel < 3; ++channel) {
    QWidget* plot = m_plots[channel];
    if (!plot) continue;
    const PlotSpan& span = spans[channel];
    const bool shown = span.bottom > span.top;
    if (shown) plot->setGeometry(0, span.top, width(), span.bottom - span.top);
    plot->setVisible(shown);
  }
}

void CSpectroscopyPlotFrame::resizeEvent(QResizeEvent* event)
{
  QWidget::resizeEvent(event);
  Arrange();
}

}  // namespace quorra
