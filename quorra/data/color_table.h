#pragma once
// The program's 256-entry colour table: every colour index of the drawing functions refers to it.
// Entry 0 is the background and entry 1 the text and frame colour of every display, 2 to 242 the
// image colours of rendered pictures, 243 to 255 thirteen fixed colours that no colour file changes.
#include <cstdint>

#include <QRgb>

namespace quorra {

struct ColorTableEntry {
  uint8_t red;
  uint8_t green;
  uint8_t blue;
};

extern ColorTableEntry g_colorTable[256];
// The table's name (at most 11 characters), as a colour file carries it.
extern char g_colorTableName[12];
// The 256 entries as last loaded from a file, for restoring the table.
extern ColorTableEntry g_colorTableBackup[256];

// The colour of a table index; indices outside 0 to 255 are clamped.
QRgb ColorTableRgb(int index);

// Writes entries 243 to 255.
void SetFixedColors();

// Copies all 256 entries into the palette after the 40-byte header of a bitmap-info block
// (blue, green, red and a zero byte each).
void CopyColorTableToPalette(uint8_t* bitmapInfo);

}  // namespace quorra
