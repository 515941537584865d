#pragma once
// The start-up title: a picture of the program's name, version and maker, drawn by our own code.
#include <QImage>

class QWidget;

namespace quorra {

QImage TitlePicture();
// Shows the title centred across the window with its top at y = 100 for one second, while the
// rest of start-up runs: the call returns at once and a timer takes the title away.
void DrawTitleBitmap(QWidget* window);

}  // namespace quorra
