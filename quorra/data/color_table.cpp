/*
 * Holds the shared colour table and hands it out in two forms, as a QRgb looked up by index and as
 * the four-byte entries of a bitmap palette.
 */
#include "data/color_table.h"

#include <algorithm>

namespace quorra {

ColorTableEntry g_colorTable[256];
char g_colorTableName[12];
ColorTableEntry g_colorTableBackup[256];

namespace {

constexpr ColorTableEntry kFixedColors[13] = {
    {0, 0, 0},       {104, 104, 200}, {32, 32, 104}, {255, 127, 0}, {104, 104, 104}, {133, 133, 133}, {48, 48, 48},
    {195, 195, 195}, {255, 255, 0},   {0, 0, 200},   {248, 0, 0},   {0, 248, 0},     {248, 248, 248},
};

}  // namespace

QRgb ColorTableRgb(int index)
{
  const ColorTableEntry& e = g_colorTable[std::clamp(index, 0, 255)];
  return qRgb(e.red, e.green, e.blue);
}

void SetFixedColors()
{
  std::copy(std::begin(kFixedColors), std::end(kFixedColors), g_colorTable + 243);
}

void CopyColorTableToPalette(uint8_t* bitmapInfo)
{
  if (!bitmapInfo) return;
  // The block must have room for 40 + 256 * 4 = 1064 bytes; its size is not checked here.
  uint8_t* quad = bitmapInfo + 40;
  for (const ColorTableEntry& e : g_colorTable) {
    quad[0] = e.blue;
    quad[1] = e.green;
    quad[2] = e.red;
    quad[3] = 0;
    quad += 4;
  }
}

}  // namespace quorra
