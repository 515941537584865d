#include "spectroscopy/print_layout.h"

namespace quorra {

std::vector<PrintedPlot> PrintedPlots(int splitPlotId) {
  std::vector<int> channels;
  if (splitPlotId == 3) channels.push_back(2);
  if (splitPlotId > 0) channels.push_back(1);
  channels.push_back(0);
  const int height = splitPlotId == 0 ? 400 : splitPlotId == 2 ? 260 : 170;
  std::vector<PrintedPlot> plots;
  // Layouts 2 and 3 label their first plot too; the others start with the plot.
  const bool firstLabelled = splitPlotId == 3 || splitPlotId == 2;
  int y = 69;
  for (size_t i = 0; i < channels.size(); ++i) {
    PrintedPlot plot{channels[i], -1, 0, 0};
    if (i > 0 || firstLabelled) {
      plot.labelY = y;
      y += 20;
    }
    plot.top = y;
    plot.bottom = y + height;
    plots.push_back(plot);
    y = plot.bottom + 10;
  }
  return plots;
}

int CursorReadIndex(int index, int firstChannel, int n) {
  if (n <= 0) return 0;
  const int at = (index + firstChannel) % n;
  return at < 0 ? at + n : at;
}

}  // namespace quorra
