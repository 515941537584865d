/*
 * Carries floats as bit patterns through the little-endian word helpers, so a record does not
 * depend on the host's byte order and decoding returns the fields that were encoded.
 */
#include "spectroscopy/spectroscopy_point_record.h"

#include <bit>
#include <cstring>

namespace quorra {
void EncodePoint(const SpectroscopyPoint& point, uint8_t (&record)[kPointRecordSize])
{
  // 1.0f has the bits 0x3F800000 and is stored as 00 00 80 3F.
  PutRecordWord(record, std::bit_cast<uint32_t>(point.x));
  PutRecordWord(record + 4, std::bit_cast<uint32_t>(point.y));
  PutRecordWord(record + 8, std::bit_cast<uint32_t>(point.commanded));
  record[12] = point.direction;
  std::memcpy(record + 13, point.reserved, 3);
  PutRecordWord(record + 16, point.valid);
}

SpectroscopyPoint DecodePoint(const uint8_t (&record)[kPointRecordSize])
{
  SpectroscopyPoint point{};
  point.x = std::bit_cast<float>(GetRecordWord(record));
  point.y = std::bit_cast<float>(GetRecordWord(record + 4));
  point.commanded = std::bit_cast<float>(GetRecordWord(record + 8));
  point.direction = record[12];
  // Bytes 13 to 15 are kept as read, so re-encoding the point reproduces them.
  std::memcpy(point.reserved, record + 13, 3);
  point.valid = GetRecordWord(record + 16);
  return point;
}

}  // namespace quorra
