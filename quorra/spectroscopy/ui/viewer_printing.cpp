#include <algorithm>
#include <memory>
#include <string>

#include <QImage>
#include <QPainter>

#include "app/shell_state.h"
#include "app/ui/print_helpers.h"
#include "data/buffer_banks.h"
#include "data/buffer_record.h"
#include "data/microscope_file.h"
#include "spectroscopy/page_cursors.h"
#include "spectroscopy/plot_texts.h"
#include "spectroscopy/print_layout.h"
#include "spectroscopy/ui/spectroscopy_page_window.h"
#include "spectroscopy/ui/spectroscopy_plot_area.h"
#include "spectroscopy/ui/viewer_frame.h"
#include "spectroscopy/ui/xt_recorder_window.h"

namespace quorra {

namespace {

constexpr int kPlotLeft = 300;
constexpr int kPlotRight = 860;
// The plot's axis margins on the left and at the bottom, as the screen draws them.
constexpr int kAxisMargin = 50;
constexpr int kAxisBottom = 30;
// Plots are rendered at this many pixels per logical unit, so that they stay sharp on paper.
constexpr int kPlotPixelsPerUnit = 3;

// A plot widget drawn into a rectangle of the page: rendered at the rectangle's logical size, so
// its margins are the printout's, with the outline from 5 units above the plot.
void DrawPlotWidget(QPainter& painter, QWidget& plot, const QRect& area)
{
  const QSize oldSize = plot.size();
  plot.resize(area.size());
  QImage image(area.size() * kPlotPixelsPerUnit, QImage::Format_RGB32);
  image.setDevicePixelRatio(kPlotPixelsPerUnit);
  image.fill(Qt::white);
  plot.render(&image);
  plot.resize(oldSize);
  painter.drawImage(QRectF(area), image);
  painter.drawRect(area.adjusted(0, -5, 0, 0));
}

void DrawPrintedCursorMarks(QPainter& painter, SpectroscopyPage& page, int channel, const QRect& area)
{
  const int buffer = std::clamp(page.currentBuffer, 0, kSpectroscopyLetters - 1) + kSpectroscopyLetters * channel;
  for (const PrintCursorMarker& mark : PrintCursorMarkers(page, buffer, channel, area.left() + kAxisMargin, area.top(),
                                                          area.right(), area.bottom() - kAxisBottom)) {
    painter.setPen(mark.which == 0 ? Qt::red : Qt::black);
    painter.drawLine(mark.x, mark.y - 19, mark.x, mark.y - 1);
    painter.drawText(QPoint(mark.x + 2, mark.y - 19 + 8), QString::number(2 * channel + mark.which + 1));
  }
  painter.setPen(Qt::black);
}

}  // namespace

void PrintData(CIVFrameNew& frame)
{
  SpectroscopyPage& page = frame.Page();
  if (!StartPrintJob(g_printDlg, frame.PageWindow())) return;
  // The job's device is this print's alone: it goes when the page is printed.
  const std::unique_ptr<PrintDevice> owned = std::move(g_printDlg.device);
  PrintDevice& device = *owned;
  if (!device.StartPage() || !device.Painter()) {
    device.EndDocument();
    return;
  }
  QPainter& painter = *device.Painter();
  const std::string xName = GetCurveXName(page, LiveBiasTarget(), g_corvan2Electronics != 0);
  const std::vector<PrintedLine> lines =
      PrintedTextLines(page, FormatPrintHeading(page, xName), xName, g_dateText, g_timeText);
  // Layouts whose plots and texts reach past the 600 units of the page get a taller logical page,
  // kept in proportion, so that everything fits on the sheet.
  const int bottom = std::max(600, lines.back().y + 24);
  painter.save();
  painter.setWindow(240, 0, 660, bottom);
  painter.setViewport(0, 0, device.Width(), device.Height());
  QFont font = painter.font();
  font.setPixelSize(9);
  painter.setFont(font);
  painter.setPen(Qt::black);
  for (const PrintedPlot& plot : PrintedPlots(page.split_plot_id)) {
    const QRect area(kPlotLeft, plot.top, kPlotRight - kPlotLeft, plot.bottom - plot.top);
    auto* recorder = qobject_cast<CxtSpectroscopy*>(frame.Sheet()->RecorderPage());
    if (plot.channel == 1 && page.aux_input_id == 99 && recorder) {
      DrawPlotWidget(painter, *recorder->PlotArea(), area);
      continue;
    }
    CSpectroscopyPlotArea drawn(page, plot.channel, nullptr);
    DrawPlotWidget(painter, drawn, area);
    DrawPrintedCursorMarks(painter, page, plot.channel, area);
  }
  for (const PrintedLine& line : lines)
    painter.drawText(QPoint(line.x, line.y + 10), QString::fromLatin1(line.text.c_str()));
  painter.restore();
  device.EndPage();
  device.EndDocument();
}

}  // namespace quorra
