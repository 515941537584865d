#pragma once
// A window's edited mark. The operator's changes on an instrument window raise it; the acquisition
// heartbeat takes the marks of every window that exists and then shows the Buffer Info window
// again, so that the information window never lags behind what was typed or clicked.
#include <utility>

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QComboBox>
#include <QLineEdit>
#include <QObject>
#include <QWidget>

#include "platform/ui/dialog_controls.h"

namespace quorra {

class EditMark : public QObject {
  Q_OBJECT
 public:
  explicit EditMark(QObject* window);

  void Set() { set_ = true; }
  bool IsSet() const { return set_; }
  // Reads the mark and lowers it.
  bool Take() { return std::exchange(set_, false); }

  // The mark a window keeps; null for no window or a window without one.
  static EditMark* Of(QObject* window);

 private:
  bool set_ = false;
};

// Gives `window` a mark raised by every change the operator makes on its controls: typing in a
// field, choosing in a list, moving a slider or scroll bar, pressing a button, changing a box
// (however it changes, except while the window shows its settings: `refresh` is the window's guard).
// Called once the window has built its controls.
template <typename Guard>
EditMark* WatchOperatorEdits(QWidget* window, const Guard& refresh)
{
  auto* mark = new EditMark(window);
  const auto raise = [mark] { mark->Set(); };
  for (QLineEdit* field : window->findChildren<QLineEdit*>())
    QObject::connect(field, &QLineEdit::textEdited, mark, raise);
  for (QComboBox* list : window->findChildren<QComboBox*>()) QObject::connect(list, &QComboBox::activated, mark, raise);
  for (QAbstractSlider* slider : window->findChildren<QAbstractSlider*>())
    QObject::connect(slider, &QAbstractSlider::actionTriggered, mark, raise);
  for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
    if (button->isCheckable())
      OnBoxChanged(button, refresh, [mark](bool) { mark->Set(); });
    else
      QObject::connect(button, &QAbstractButton::clicked, mark, raise);
  }
  return mark;
}

// For a window that blocks its controls' signals while it shows its settings.
EditMark* WatchOperatorEdits(QWidget* window);

}  // namespace quorra
