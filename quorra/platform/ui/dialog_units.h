#pragma once
// The dialogs were laid out in dialog units of the 8-point system font: a horizontal unit is a
// quarter of its average character width (6 pixels), a vertical unit an eighth of its height (13).
#include <QSize>

namespace quorra {

inline int DialogUnitsX(int units)
{
  return units * 6 / 4;
}
inline int DialogUnitsY(int units)
{
  return units * 13 / 8;
}
inline QSize DialogUnits(int width, int height)
{
  return {DialogUnitsX(width), DialogUnitsY(height)};
}

}  // namespace quorra
