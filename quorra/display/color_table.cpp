/*
 * Stores the 256 table entries and serves them as opaque QRgb values by clamped index.
 */
#include "display/color_table.h"

#include <algorithm>

namespace quorra {

ColorTableEntry g_colorTable[256];

QRgb ColorTableRgb(int index)
{
  const ColorTableEntry& e = g_colorTable[std::clamp(index, 0, 255)];
  return qRgb(e.red, e.green, e.blue);
}

}  // namespace quorra
