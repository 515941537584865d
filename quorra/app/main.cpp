/*
 * Creates the Qt application, then runs the program with the arguments after its own name.
 */
#include <QApplication>

#include "app/ui/main_app.h"

int main(int argc, char** argv)
{
  QApplication app(argc, argv);
  return quorra::RunMainApp(QApplication::arguments().mid(1));
}
