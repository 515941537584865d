#pragma once
// A linear gauge: a scale from a lower to an upper limit with ticks, a caption, and a pointer at
// the value, drawn in the colours its owner sets (a window shows it dimmed while its signal is not
// live). The owner sets the properties; the gauge only paints them.
#include <QColor>
#include <QString>
#include <QWidget>

namespace quorra {

// Every how many tick intervals a scale label goes so that labels `widestLabel` pixels wide do
// not touch at `tickPixels` per interval: evenly stepped, and a step that divides `intervals`
// where one fits, so that the upper end is labelled as well as the lower.
int GaugeLabelStride(int intervals, double tickPixels, int widestLabel);

class LinearGauge : public QWidget {
  Q_OBJECT
 public:
  explicit LinearGauge(QWidget* parent = nullptr);

  void SetLimits(double lower, double upper);
  void SetTickSpacing(double tick);
  void SetCaption(const QString& caption);
  void SetPrecision(int digits);
  void SetValue(double value);
  // The pointer's colour and the scale's face and text colours.
  void SetColors(QColor pointer, QColor face, QColor text);
  // A window between two values (in either order), marked along the scale in its colour.
  void SetWindow(double from, double to, QColor color);

  double Lower() const { return m_lower; }
  double Upper() const { return m_upper; }
  double TickSpacing() const { return m_tick; }
  QString Caption() const { return m_caption; }
  int Precision() const { return m_precision; }
  double Value() const { return m_value; }
  QColor PointerColor() const { return m_pointer; }
  bool HasWindow() const { return m_windowShown; }
  double WindowFrom() const { return m_windowFrom; }
  double WindowTo() const { return m_windowTo; }
  QColor WindowColor() const { return m_windowColor; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void Describe();

  double m_lower = -10.0, m_upper = 10.0, m_tick = 2.5, m_value = 0.0;
  int m_precision = 1;
  QString m_caption;
  QColor m_pointer{Qt::black}, m_face{Qt::white}, m_text{Qt::black};
  bool m_windowShown = false;
  double m_windowFrom = 0.0, m_windowTo = 0.0;
  QColor m_windowColor;
};

}  // namespace quorra
