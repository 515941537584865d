#pragma once
// One plot area of a spectroscopy page: the curve of one channel's current buffer, and the
// overlaid buffers in their colours, over a linear or logarithmic y axis.
#include <QWidget>

#include "spectroscopy/spectroscopy_page.h"

namespace quorra {

class CSpectroscopyPlotArea : public QWidget {
 public:
  CSpectroscopyPlotArea(SpectroscopyPage& page, int channel, QWidget* parent);
  int Channel() const { return m_channel; }
  // The frame and ranges of the last drawing, so that clicks and cursor marks use what is shown.
  struct Drawn {
    QRect area;
    float xLow = 0, xHigh = 1, yLow = 0, yHigh = 1;
    bool logAxis = false;
  };
  const Drawn& LastDrawn() const { return m_drawn; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void DrawFrame(class QPainter& painter, const QRect& area, float xLow, float xHigh, float yLow, float yHigh);
  void DrawBuffer(QPainter& painter, const QRect& area, int buffer, const QColor& up, const QColor& down, float xLow,
                  float xHigh, float yLow, float yHigh, bool logAxis);

  SpectroscopyPage& m_page;
  int m_channel;
  Drawn m_drawn;
};

}  // namespace quorra
