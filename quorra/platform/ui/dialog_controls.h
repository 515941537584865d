#pragma once
// The controls of a dialog page are found by their control id, which each keeps as its object name.
#include <type_traits>

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QString>
#include <QWidget>

namespace quorra {

inline QString ControlName(int id)
{
  return QString::number(id);
}

// A child control named after its id; `text` is the caption of a control that takes one.
template <class Widget>
Widget* MakeControl(QWidget* parent, int id, const char* text = nullptr)
{
  Widget* w = nullptr;
  if constexpr (std::is_constructible_v<Widget, QString, QWidget*>)
    w = text ? new Widget(QString::fromLatin1(text), parent) : new Widget(parent);
  else
    w = new Widget(parent);
  w->setObjectName(ControlName(id));
  return w;
}

// Check boxes and options act on their state change however it comes (a click, the keyboard, an
// assistive tool's toggle). A window holds a Scope while it sets its own controls from the settings,
// so that showing a setting is never taken for the operator's choice.
class ControlsRefresh {
 public:
  class Scope {
   public:
    explicit Scope(ControlsRefresh& refresh) : refresh_(refresh) { ++refresh_.depth_; }
    ~Scope() { --refresh_.depth_; }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    ControlsRefresh& refresh_;
  };
  bool Active() const { return depth_ > 0; }

 private:
  int depth_ = 0;
};

// A window's guard: a ControlsRefresh, or the window's own flag set while it shows its settings.
inline bool Refreshing(const ControlsRefresh& refresh)
{
  return refresh.Active();
}
inline bool Refreshing(const bool& flag)
{
  return flag;
}

// handler(checked) on every change of the box's state that the window did not make itself.
template <typename Guard, typename Handler>
void OnBoxChanged(QAbstractButton* box, const Guard& refresh, Handler handler)
{
  QObject::connect(box, &QAbstractButton::toggled, box, [&refresh, handler](bool checked) {
    if (!Refreshing(refresh)) handler(checked);
  });
}

// handler() when the option becomes the chosen one, however it was chosen.
template <typename Guard, typename Handler>
void OnOptionChosen(QAbstractButton* option, const Guard& refresh, Handler handler)
{
  QObject::connect(option, &QAbstractButton::toggled, option, [&refresh, handler](bool checked) {
    if (checked && !Refreshing(refresh)) handler();
  });
}

// The operator's actions on a value's slider: a line step down or up and a move of the thumb go to
// their handlers while `act` holds; any other action (a page step, Home, End), and every action
// while not acting, leaves the value alone and puts the thumb back where the value shows it.
template <typename Down, typename Up, typename Move>
void TakeSliderAction(QAbstractSlider* slider, int action, bool act, int shownPosition, Down down, Up up, Move move)
{
  if (act) {
    switch (action) {
      case QAbstractSlider::SliderSingleStepSub:
        down();
        return;
      case QAbstractSlider::SliderSingleStepAdd:
        up();
        return;
      case QAbstractSlider::SliderMove:
        move(slider->sliderPosition());
        return;
      default:
        break;
    }
  }
  slider->setSliderPosition(shownPosition);
}

}  // namespace quorra
