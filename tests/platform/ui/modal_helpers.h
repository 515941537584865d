#pragma once
// Window-test helpers: a widgets application on the offscreen platform and a way to act on a modal
// window from inside the event loop of its exec().
#include <functional>

#include <QApplication>
#include <QTimer>

#include "../../app/ui/ui_test_env.h"

namespace quorra_test {

// Calls act once the active modal widget is a W.
template <class W>
void OnModal(std::function<void(W*)> act)
{
  auto* timer = new QTimer;
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, act] {
    if (auto* window = qobject_cast<W*>(QApplication::activeModalWidget())) {
      timer->stop();
      timer->deleteLater();
      act(window);
    }
  });
  timer->start();
}

}  // namespace quorra_test
