#pragma once
// The application object of the window tests (offscreen platform).
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QWidget>

namespace quorra_test {

inline QApplication* EnsureWidgetsApp()
{
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) return app;
  static int argc = 1;
  static char name[] = "app_tests_ui";
  static char* argv[] = {name, nullptr};
  return new QApplication(argc, argv);
}

// What an assistive tool does with a check box or an option: its toggle action, no mouse click.
// False when the control offers no such action.
inline bool ToggleAsAssistiveTool(QWidget* control)
{
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(control);
  if (!face || !face->actionInterface()) return false;
  face->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
  return true;
}

// Counts the events of one type that reach the objects it is installed on.
struct EventCounter : QObject {
  explicit EventCounter(QEvent::Type type) : type(type) {}
  bool eventFilter(QObject*, QEvent* e) override
  {
    if (e->type() == type) ++count;
    return false;
  }
  QEvent::Type type;
  int count = 0;
};

}  // namespace quorra_test
