#pragma once
// One plot area of a spectroscopy page: the curve of one channel's current buffer, and the
// overlaid buffers in their colours, over a linear or logarithmic y axis. The area keeps its
// picture: a whole drawing erases it and draws frame, axes and curves; a quick one erases only the
// last curve along the pixels the page remembers for it and draws the new one.
#include <optional>
#include <utility>

#include <QImage>
#include <QWidget>

class QPainter;

#include "spectroscopy/spectroscopy_page.h"

namespace quorra {

class CxtSpectroscopy;

// Draws the shown half of a curve buffer into `area` as every plot draws its curves: over x from
// xLow (xSpan wide) and y from yMin (ySpan high; their log10 on a log axis), lines between the
// drawn points with the page's "Connect" option, else a short mark at each; falling points in
// `down`. The pixels drawn go to `pixels`.
void DrawBufferCurve(QPainter& painter, const SpectroscopyPage& page, int buffer, const QRect& area, float xLow,
                     float xSpan, float yMin, float ySpan, bool logAxis, const QColor& up, const QColor& down,
                     uint16_t (&pixels)[kSpectroscopyBufferPoints]);

class CSpectroscopyPlotArea : public QWidget {
  Q_OBJECT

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
  // Draws the picture again: whole when `full`, when an overlay is present or when the area has
  // none of its size yet, else quickly; then shows it. A hidden area only forgets its picture.
  void DrawPlot(bool full);
  // The frame, axes and heading over the ranges of the last drawing; the number of log-axis
  // limits that are no decade (each drawn as decade 0).
  int DrawPlotFrame(QPainter& painter) const;
  // The viewer's recorder when this plot shows it instead of the second channel, else none.
  CxtSpectroscopy* ShownRecorder() const;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void DrawPicture(bool full);
  // Frame, axes and curves; quick: only the last curve erased first. With `remember` the current
  // curve's pixels become the ones the next quick drawing erases: only the picture on screen
  // remembers, a printout does not.
  void DrawScene(QPainter& painter, bool quick, bool remember);
  // The buffer's curve; with `remember` its pixels become the area's remembered curve.
  void DrawBuffer(QPainter& painter, const QRect& area, int buffer, const QColor& up, const QColor& down,
                  bool remember);
  // The remembered curve drawn again in one colour, as the quick redraw erases it.
  void RedrawStoredCurve(QPainter& painter, const QColor& color);

  SpectroscopyPage& m_page;
  int m_channel;
  Drawn m_drawn;
  QImage m_picture;
  int m_invalidLogLimits = 0;                               // of the last drawing, reported once it is shown
  std::optional<std::pair<float, float>> m_reportedLimits;  // log limits last reported as no decade
};

}  // namespace quorra
