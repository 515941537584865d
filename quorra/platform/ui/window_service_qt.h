#pragma once
// The Qt back-end of the window service. Dialog controls are found by the id set on them with
// SetControlId; a window or control whose pixels the drawing helpers paint is a PixelMapWidget,
// which keeps its client area in an image and shows it on every repaint (its child controls lie
// on top).
#include <QImage>
#include <QWidget>

#include "platform/window_service.h"

class QVBoxLayout;

namespace quorra {

class PixelMapWidget : public QWidget {
  Q_OBJECT
 public:
  explicit PixelMapWidget(QWidget* parent = nullptr);
  // The client area's pixels; a resize keeps what is drawn and fills new parts with the
  // widget's background colour.
  QImage& Image();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void FitImage();

  QImage image_;
};

// Gives a control the dialog control id by which the window service finds it.
void SetControlId(QWidget* control, int id);

// The pictures of a range selector: its title field (14 pixels high) above its scale (20 pixels),
// each with its control id, in a column without spacing; `title` receives the title field.
QVBoxLayout* MakeRangeBarPictures(QWidget* parent, int titleId, int scaleId, PixelMapWidget** title = nullptr);

class QtWindowService : public WindowService {
 public:
  WindowHandle Control(WindowHandle dialog, int id) override;
  // Line edits, labels, buttons and plain-text boxes take the text, a group box its caption; other
  // widgets their title.
  void SetText(WindowHandle window, const std::string& text) override;
  void Show(WindowHandle window, bool show) override;
  bool IsVisible(WindowHandle window) override;
  void Enable(WindowHandle window, bool enable) override;
  // Scroll bars and sliders; setting the position emits no value change, as the program's own
  // positioning never counts as the operator's move.
  void SetScrollRange(WindowHandle window, int minimum, int maximum) override;
  void SetScrollPos(WindowHandle window, int position) override;
  // In the client coordinates of the nearest enclosing pixel map widget.
  QRect Geometry(WindowHandle window) override;
  QImage* Surface(WindowHandle window) override;
  void SurfaceChanged(WindowHandle window) override;
};

}  // namespace quorra
