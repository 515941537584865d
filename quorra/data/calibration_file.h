#pragma once
// Scanner calibration files ("Hardware/<name>.stm" for STM, ".afm" for AFM and AC-AFM) and the
// calibration helpers shared with the controller definition, the data files and the setup sheet.
#include <cstdint>
#include <string>

#include "data/buffer_record.h"

namespace quorra {

struct ScanSettings;

// The values the last scanner file read or written carried. Not cleared before reading, so an
// element whose key a file lacks keeps the value of the file handled before.
extern CalibrationParameters g_calibrationFileBlock;

// "STM", "AFM" or "UNKNOWN" for a mode letter, as the files carry it under "op_mode".
const char* ModeText(char mode);

// "Hardware/<name>.stm" for mode 'S', ".afm" otherwise, below the program folder.
std::string CalibrationFilePath(char mode, const char* name);
// Writes the record's scanner values under `name` (".stm" for mode 'S', ".afm" otherwise).
// 1 when the file cannot be written (the failure said), else 0 (and the calibration-changed flag
// is cleared).
int SaveCalibrationFile(const BufferRecord& record, const ScanSettings& settings, const char* name);
// Reads "Hardware/<name>.<extension>" into the block and applies it to the 30 live records.
// 0 on success; 1 when the file cannot be opened (silently) or ends before "last_entry" (warning).
int LoadCalibrationFile(BufferRecord** table, const char* name, const char* extension);
// Loads the scanner of a mode and marks the live buffers with its letters.
int LoadScannerCalibrationForMode(char mode, char subMode, BufferRecord** table);

void CopyCalibrationToFileBlock(const BufferRecord& record);
// All 36 calibration values and the three scan-range limits.
void CopyBufferCalibration(const BufferRecord& source, BufferRecord& destination);
// Sanity check with repair of one value per call: 0, -1 (range negative), -2, -3.
int ValidateCalibrationValues(BufferRecord& record);
// Unit (at most five characters) and Angstrom factor for an x or y range.
void ChooseLengthUnit(float range, float& factor, char* unit);
void ChooseBufferUnits(BufferRecord& record);

}  // namespace quorra
