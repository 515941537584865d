#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "app/shell_state.h"
#include "app/ui/print_helpers.h"
#include "platform/cformat.h"
#include "spectroscopy/output_values.h"
#include "spectroscopy/page_buffers.h"
#include "spectroscopy/print_layout.h"
#include "spectroscopy/ui/spectroscopy_page_window.h"
#include "spectroscopy/ui/spectroscopy_plot_area.h"
#include "spectroscopy/ui/viewer_frame.h"

namespace quorra {

namespace {

constexpr int kPrintLeft = 300;
constexpr int kPrintRight = 860;
constexpr int kLineStep = 12;

QString PrintText(const std::string& text) { return QString::fromLatin1(text.c_str()); }

std::string ChannelLabel(const SpectroscopyPage& page, int channel) {
  if (channel == 1 && page.aux_input_id == 99) return "Signal versus Time";
  static const char* const kFormats[3] = {"1st channel: %s", "2nd channel: %s", "3rd channel: %s"};
  const int input = channel == 0 ? -1 : channel == 1 ? page.aux_input_id : page.ch3_input_id;
  const char* label = input >= 0 && input < kInputChannels ? page.inputChannels[input].name : page.profile.labels[3];
  return FormatC(kFormats[channel], label);
}

// The plot as the screen draws it, rendered at the printer's resolution into its rectangle.
void DrawPlot(QPainter& painter, SpectroscopyPage& page, int channel, const QRect& area) {
  const QRect device = painter.transform().mapRect(area);
  CSpectroscopyPlotArea plot(page, channel, nullptr);
  const QSize pixels(std::max(200, device.width() / 2), std::max(80, device.height() / 2));
  plot.resize(pixels);
  QImage image(pixels, QImage::Format_RGB32);
  image.fill(Qt::white);
  plot.render(&image);
  painter.drawImage(area, image);
  painter.drawRect(area.adjusted(0, -5, 0, 0));
}

float ZeroSmall(float value) { return std::fabs(value) < 0.001f ? 0.0f : value; }

}  // namespace

void PrintData(CIVFrameNew& frame) {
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
  const std::vector<PrintedPlot> plots = PrintedPlots(page.split_plot_id);
  const int n = std::max(1, PointsPerSweep(page));
  const int b = std::clamp(page.currentBuffer, 0, kSpectroscopyLetters - 1);
  // Cursor lines, sweep information and comments follow the plots; layouts whose plots reach past
  // the 600 units of the page get a taller logical page so that everything fits.
  const int bottom = plots.back().bottom + kLineStep * 6;
  painter.save();
  painter.setWindow(240, 0, 660, std::max(600, bottom));
  painter.setViewport(0, 0, device.Width(), device.Height());
  QFont font = painter.font();
  font.setPixelSize(0);
  font.setPointSizeF(7);
  painter.setFont(font);
  painter.setPen(Qt::black);
  auto text = [&painter](int x, int y, const std::string& line) {
    painter.drawText(QPoint(x, y + 10), PrintText(line));
  };
  text(kPrintLeft, 20, FormatC("File: %s", page.fileNames[b]));
  text(kPrintLeft, 32, FormatC("Plot: %s vs %s", page.profile.labels[3], page.profile.labels[4]));
  text(kPrintLeft, 44, FormatC("Date: %s %s", g_dateText, g_timeText));
  for (const PrintedPlot& plot : plots) {
    if (plot.labelY >= 0) text(kPrintLeft, plot.labelY, ChannelLabel(page, plot.channel));
    DrawPlot(painter, page, plot.channel, QRect(kPrintLeft, plot.top, kPrintRight - kPrintLeft, plot.bottom - plot.top));
  }
  int y = plots.back().bottom + kLineStep;
  const std::string xUnit = GetUnitText(page, 1), yUnit = GetUnitText(page, kFirstInputControl);
  for (int c = 0; c < 2; ++c) {
    const int index = std::clamp(page.cursors[c], 0, n - 1);
    const SpectroscopyPoint& at = page.buffers[b].points[index];
    const SpectroscopyPoint& read = page.buffers[b].points[CursorReadIndex(index, page.first_channel, n)];
    text(kPrintLeft, y, FormatC("Cursor %i:     %4.3f%s,  %4.3f%s", c + 1, double(ZeroSmall(at.x)), xUnit.c_str(),
                                double(ZeroSmall(read.y)), yUnit.c_str()));
    y += kLineStep;
  }
  text(kPrintLeft, y, "Comments:");
  std::string comments(page.comments, strnlen(page.comments, sizeof page.comments));
  size_t start = 0;
  while (start <= comments.size()) {
    const size_t end = comments.find_first_of("\r\n", start);
    const std::string line = comments.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!line.empty()) {
      text(370, y, line);
      y += kLineStep;
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  painter.restore();
  device.EndPage();
  device.EndDocument();
}

}  // namespace quorra
