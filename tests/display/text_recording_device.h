#pragma once
// A paint device that keeps the texts (with their places) and the polylines drawn on it and nothing
// else, so that a test can read the labels and the curve points a drawing routine writes.
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPolygon>
#include <QRectF>
#include <QStringList>

namespace quorra::test {

class TextRecordingEngine : public QPaintEngine {
 public:
  TextRecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  void updateState(const QPaintEngineState&) override {}
  void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
  void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
  void drawPath(const QPainterPath&) override {}
  void drawRects(const QRectF*, int) override {}
  void drawRects(const QRect*, int) override {}
  void drawLines(const QLineF*, int) override {}
  void drawLines(const QLine*, int) override {}
  void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override
  {
    if (mode != PolylineMode) return;
    QPolygon line;
    for (int i = 0; i < count; ++i) line << points[i].toPoint();
    polylines.append(line);
  }
  void drawPolygon(const QPoint* points, int count, PolygonDrawMode mode) override
  {
    if (mode == PolylineMode) polylines.append(QPolygon(QList<QPoint>(points, points + count)));
  }
  void drawTextItem(const QPointF& at, const QTextItem& item) override
  {
    texts.append(item.text());
    textPlaces.append(QRectF(at.x(), at.y(), item.width(), 0.0));
  }
  Type type() const override { return QPaintEngine::User; }
  QStringList texts;
  // Each text's left end on its base line and its width, in the order of `texts`.
  QList<QRectF> textPlaces;
  QList<QPolygon> polylines;
};

class TextRecordingDevice : public QPaintDevice {
 public:
  TextRecordingDevice(int width, int height) : m_width(width), m_height(height) {}
  QPaintEngine* paintEngine() const override { return &m_engine; }
  const QStringList& Texts() const { return m_engine.texts; }
  const QList<QRectF>& TextPlaces() const { return m_engine.textPlaces; }
  const QList<QPolygon>& Polylines() const { return m_engine.polylines; }

 protected:
  int metric(PaintDeviceMetric metric) const override
  {
    switch (metric) {
      case PdmWidth:
        return m_width;
      case PdmHeight:
        return m_height;
      case PdmWidthMM:
        return m_width * 254 / 960;
      case PdmHeightMM:
        return m_height * 254 / 960;
      case PdmDepth:
        return 32;
      case PdmNumColors:
        return 1 << 24;
      case PdmDevicePixelRatio:
        return 1;
      case PdmDevicePixelRatioScaled:
        return int(QPaintDevice::devicePixelRatioFScale());
      default:
        return 96;  // resolutions
    }
  }

 private:
  int m_width, m_height;
  mutable TextRecordingEngine m_engine;
};

}  // namespace quorra::test
