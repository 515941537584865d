#pragma once
// The start-up title: a picture of the program's name, version and maker, drawn by our own code.
#include <QImage>

class QWidget;

namespace quorra {

QImage TitlePicture();
// Shows the title centred across the window with its top at y = 100 and holds start-up for one
// second; the title goes once the event loop runs, when start-up is over.
void DrawTitleBitmap(QWidget* window);

}  // namespace quorra
