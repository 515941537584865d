#pragma once
// The plot frame of a spectroscopy page: it holds the plot areas of the three channels and places
// them one under the other by the page's plot layout (third, second, first channel from the top),
// in whatever size the page or the compact view gives it.
#include <QWidget>

#include "spectroscopy/spectroscopy_page.h"

namespace quorra {

class CSpectroscopyPlotFrame : public QWidget {
 public:
  CSpectroscopyPlotFrame(SpectroscopyPage& page, QWidget* parent);
  // The plot area of a channel (0 .. 2), made a child of the frame.
  void AddPlot(int channel, QWidget* plot);
  // Places and shows the plot areas the layout uses and hides the others.
  void Arrange();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  SpectroscopyPage& m_page;
  QWidget* m_plots[3] = {};
};

}  // namespace quorra
