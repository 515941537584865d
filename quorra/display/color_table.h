#pragma once
// The program's 256-entry colour table: every colour index of the drawing functions refers to it.
#include <QRgb>

#include <cstdint>

namespace quorra {

struct ColorTableEntry {
  uint8_t red;
  uint8_t green;
  uint8_t blue;
};

extern ColorTableEntry g_colorTable[256];

// The colour of a table index; indices outside 0 to 255 are clamped.
QRgb ColorTableRgb(int index);

}  // namespace quorra
