#pragma once
// The controls of a dialog page are found by their control id, which each keeps as its object name.
#include <QString>
#include <QWidget>
#include <type_traits>

namespace quorra {

inline QString ControlName(int id) { return QString::number(id); }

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

}  // namespace quorra
