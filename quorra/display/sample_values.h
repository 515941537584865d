#pragma once
// Sample codes and physical values: the 16-bit codes of a buffer read as heights, currents,
// voltages, counts or user-defined values by its data type, and back; the display window's codes;
// the unit texts (Windows-1252) of a buffer's data.
#include <cstdint>
#include <string>

namespace quorra {

struct BufferRecord;

// 1.0, or 1/16 while the scanner's reduced Z range is in force; every height value is multiplied by it.
extern float g_heightDivisor;

// The value of a code by the data type (callers pass the record's own source_mode). With
// `signedCode` 0 the code is first reduced to its low 16 bits; with 1 it is used as it is
// (differences and histogram bins may lie outside 0 .. 65535).
void RawToValue(const BufferRecord& record, int32_t dataType, int32_t code, float& value, int signedCode);
// The inverse for the record's own source_mode, truncated toward zero.
int32_t ValueToRaw(const BufferRecord& record, float value);
// The same for callers that hold the float as its 32-bit pattern.
int32_t ValueToRawCode(const BufferRecord& record, uint32_t valueBits);

// Height-like data (types 1, 9, 10, 24) not holding a computed percent picture.
int IsHeightData(const BufferRecord& record);
// Code of the display window's low end, and colour indexes per code over the window (242 when
// both ends give the same code).
int32_t DisplayLowRaw(const BufferRecord& record);
int32_t DisplayHighRaw(const BufferRecord& record);
float DisplayScale(const BufferRecord& record);

// The logarithmic rendering's value of each of the 65536 codes: 1000 ln(code) truncated toward
// zero, 0 for code 0. A table, since a log() per sample costs far more than the rest of a picture.
const int32_t* LogarithmicCodes();

// The unit of the buffer's data; for lengths the value (in Angstrom) is rescaled to the unit.
// `unit` receives at most 15 characters and the terminator.
void GetBufferUnits(const BufferRecord& record, float& value, char* unit);
void GetBufferUnitsByIndex(int buffer, float& value, char* unit);
// The unit text of a buffer for the value 1.0.
void GetBufferUnitText(int buffer, char* unit);

}  // namespace quorra
