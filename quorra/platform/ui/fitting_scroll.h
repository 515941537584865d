#pragma once
// Windows taller or wider than some screens: their content scrolls inside them where the screen is
// too small, and they open no larger than the screen's free area.
#include <QScrollArea>
#include <QSize>

class QEvent;
class QObject;
class QWidget;

namespace quorra {

// A scroll area that asks for its whole content: the window around it takes the content's size
// and grows with it when the content grows, yet it can be made smaller than the content, down to
// what the screen holds, and then the content scrolls.
class FittingScroll : public QScrollArea {
 public:
  explicit FittingScroll(QWidget* parent);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return {160, 120}; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QSize m_needed;
};

// The room a top-level window has on its screen: the screen's free area less a title bar's height
// (an empty size without a screen).
QSize RoomOnScreen(const QWidget& window);

// Sizes a top-level window to its size hint, no larger than the room on its screen.
void ResizeInsideScreen(QWidget& window);

}  // namespace quorra
