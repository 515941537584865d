#pragma once
// Building blocks of the scan-control pages: controls that carry their resource id as object
// name, their tool tip, and (when they have no text of their own) the tool tip as accessible name.
#include <string>

#include <QString>
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace quorra {

// Id as object name, tip as tool tip and, in one line, as accessible name.
void DescribeControl(QWidget* w, int id, const char* tip);
QLineEdit* MakePageEdit(QWidget* parent, int id, const char* tip, int width = 64);
// Widens an edit, where it is narrower, to show `widest` (the longest text it shows) whole in its
// font, without scrolling.
void ShowWidestWhole(QLineEdit* edit, const QString& widest);
QPushButton* MakePageButton(QWidget* parent, int id, const char* caption, const char* tip);
QCheckBox* MakePageCheck(QWidget* parent, int id, const char* caption, const char* tip);
// A spin button: two arrows, up (or right) stepping by +1 and down (or left) by -1; nothing in
// View mode.
class PageSpin : public QWidget {
  Q_OBJECT
 public:
  PageSpin(QWidget* parent, int id, const char* tip, bool horizontal);

 Q_SIGNALS:
  void Stepped(int direction);
};
// The approach pages' movement indicator: its pictures in their order (closing, opening, idle),
// and the ESD page's changing and still voltage.
enum ApproachPicture {
  kApproachClose = 0,
  kApproachOpen = 1,
  kApproachIdle = 2,
  kApproachCustomOn = 3,
  kApproachCustomOff = 4
};
void ShowApproachPicture(QPushButton* indicator, int picture);
// The coarse Z read-out (control 1578): the text in blue on an opaque background.
void ShowCoarseZ(QLabel* readout, const std::string& text);
// The general number format of the value boxes.
QString GeneralNumberText(float value);
// One number printed with a C format, such as "%4.0f"; a fixed-point text of digits no float
// carries readably (ReadableNumberText).
QString PrintedNumber(const char* format, double value);

}  // namespace quorra
