#pragma once
// The 20-byte little-endian record of a SpectroscopyPoint in the data files, written and read
// field by field.
#include <cstdint>

#include "spectroscopy/spectroscopy_page.h"

namespace quorra {

inline constexpr int kPointRecordSize = 20;

void EncodePoint(const SpectroscopyPoint& point, uint8_t (&record)[kPointRecordSize]);
SpectroscopyPoint DecodePoint(const uint8_t (&record)[kPointRecordSize]);

}  // namespace quorra
