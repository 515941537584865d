#pragma once
// One widgets application object for the whole run of the display window tests.
#include <QApplication>

namespace quorra::test {

inline void EnsureWidgetsApplication()
{
  if (QCoreApplication::instance()) return;
  static int argc = 1;
  static char name[] = "display_ui_tests";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
}

}  // namespace quorra::test
