#pragma once
// The up-down control of the rendering sheet's pages: two arrow buttons beside an edit. A click
// reports one step (+1 up, -1 down); the page adds its own step size to the value it shows.
#include <functional>

#include <QString>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

namespace quorra {

class SpinButton : public QWidget {
 public:
  SpinButton(QWidget* parent, int id, const QString& name) : QWidget(parent)
  {
    setObjectName(QString::number(id));
    setAccessibleName(name);
    setToolTip(name);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    up_ = new QToolButton(this);
    down_ = new QToolButton(this);
    const QString line = QString(name).replace(QLatin1Char('\n'), QLatin1Char(' '));
    up_->setAccessibleName(line + QStringLiteral(" up"));
    down_->setAccessibleName(line + QStringLiteral(" down"));
    up_->setArrowType(Qt::UpArrow);
    down_->setArrowType(Qt::DownArrow);
    for (QToolButton* b : {up_, down_}) {
      b->setFixedSize(16, 11);
      layout->addWidget(b);
    }
  }
  // Calls `step` with +1 for the up arrow and -1 for the down arrow.
  void OnStep(QObject* context, std::function<void(int)> step)
  {
    QObject::connect(up_, &QToolButton::clicked, context, [step] { step(1); });
    QObject::connect(down_, &QToolButton::clicked, context, [step] { step(-1); });
  }

  QToolButton* up_;
  QToolButton* down_;
  int position = 0;
};

}  // namespace quorra
