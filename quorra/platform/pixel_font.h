#pragma once
// Texts of the drawing helpers are drawn in whole pixels of their colour, as the system's
// windows showed them, never blended into the background.
#include <QFont>

namespace quorra {

inline QFont PixelFont(QFont font)
{
  font.setStyleStrategy(QFont::NoAntialias);
  return font;
}

}  // namespace quorra
