#pragma once
// The 20-byte little-endian record of a SpectroscopyPoint in the data files, written and read
// field by field.
#include <cstdint>

#include "spectroscopy/spectroscopy_page.h"

namespace quorra {

inline constexpr int kPointRecordSize = 20;

// One little-endian 32-bit word of a file record.
inline void PutRecordWord(uint8_t* out, uint32_t value)
{
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}
inline uint32_t GetRecordWord(const uint8_t* in)
{
  return static_cast<uint32_t>(in[0]) | static_cast<uint32_t>(in[1]) << 8 | static_cast<uint32_t>(in[2]) << 16 |
         static_cast<uint32_t>(in[3]) << 24;
}

void EncodePoint(const SpectroscopyPoint& point, uint8_t (&record)[kPointRecordSize]);
SpectroscopyPoint DecodePoint(const uint8_t (&record)[kPointRecordSize]);

}  // namespace quorra
