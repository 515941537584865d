#pragma once
// The one QApplication that the analysis window tests share.
#include <QApplication>

namespace quorra::test {

inline void EnsureWidgetsApp()
{
  if (QCoreApplication::instance()) return;
  static int argc = 1;
  static char name[] = "analysis_ui_tests";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
}

}  // namespace quorra::test
