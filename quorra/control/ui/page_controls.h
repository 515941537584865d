#pragma once
// Building blocks of the scan-control pages: controls that carry their resource id as object
// name, their tool tip, and (when they have no text of their own) the tool tip as accessible name.
#include <QString>

#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QWidget;

namespace quorra {

// Id as object name, tip as tool tip and, in one line, as accessible name.
void DescribeControl(QWidget* w, int id, const char* tip);
QLineEdit* MakePageEdit(QWidget* parent, int id, const char* tip, int width = 64);
QPushButton* MakePageButton(QWidget* parent, int id, const char* caption, const char* tip);
QCheckBox* MakePageCheck(QWidget* parent, int id, const char* caption, const char* tip);
// A spin button: two arrows that call step(+1) or step(-1); nothing in View mode.
QWidget* MakePageSpin(QWidget* parent, int id, const char* tip, bool horizontal, std::function<void(int)> step);
// The general number format of the value boxes.
QString GeneralNumberText(float value);
// One number printed with a C format, such as "%4.0f".
QString PrintedNumber(const char* format, double value);
// The number in an edit; text that is no number reads as 0.
double EditNumber(const QLineEdit* edit);

}  // namespace quorra
