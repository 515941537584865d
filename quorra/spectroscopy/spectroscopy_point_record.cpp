#include "spectroscopy/spectroscopy_point_record.h"

#include <bit>
#include <cstring>

namespace quorra {
namespace {

void PutWord(uint8_t* out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t GetWord(const uint8_t* in) {
  return static_cast<uint32_t>(in[0]) | static_cast<uint32_t>(in[1]) << 8 | static_cast<uint32_t>(in[2]) << 16 |
         static_cast<uint32_t>(in[3]) << 24;
}

}  // namespace

void EncodePoint(const SpectroscopyPoint& point, uint8_t (&record)[kPointRecordSize]) {
  PutWord(record, std::bit_cast<uint32_t>(point.x));
  PutWord(record + 4, std::bit_cast<uint32_t>(point.y));
  PutWord(record + 8, std::bit_cast<uint32_t>(point.commanded));
  record[12] = point.direction;
  std::memcpy(record + 13, point.reserved, 3);
  PutWord(record + 16, point.valid);
}

SpectroscopyPoint DecodePoint(const uint8_t (&record)[kPointRecordSize]) {
  SpectroscopyPoint point{};
  point.x = std::bit_cast<float>(GetWord(record));
  point.y = std::bit_cast<float>(GetWord(record + 4));
  point.commanded = std::bit_cast<float>(GetWord(record + 8));
  point.direction = record[12];
  std::memcpy(point.reserved, record + 13, 3);
  point.valid = GetWord(record + 16);
  return point;
}

}  // namespace quorra
