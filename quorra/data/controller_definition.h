#pragma once
// The controller definition file ("Hardware/<name>.def"): whether a controller is present, its
// model and interface, the high-voltage limits and other controller-side calibration values, the
// available approach devices and AC mode, and the gains and offsets of every analogue channel.
#include <cstdint>
#include <string>

#include "data/buffer_record.h"

namespace quorra {

struct ScanSettings;

// Offsets and gains of the analogue channels, kept as one block so the setup sheet can edit a copy.
struct IoCalibrationTable {
  float refDacOffset;
  float refDacGain;
  float adc3Offset, adc3Gain;  // auxiliary ADC inputs 3, 2, 1, 4 and the servo ADC input
  float adc2Offset, adc2Gain;
  float adc1Offset, adc1Gain;
  float adc4Offset, adc4Gain;
  float servoAdcOffset, servoAdcGain;
  float ApprDevMaxV;     // the approach device's maximum voltage
  float auxInOffset[8];  // auxiliary inputs 3 to 10
  float auxInGain[8];
  float auxDacOffset[4];  // auxiliary DACs 2 to 5
  float auxDacGain[4];
  float unused[12];
};
static_assert(sizeof(IoCalibrationTable) == 49 * 4, "the table is 49 floats");

extern IoCalibrationTable g_ioCalibration;
extern IoCalibrationTable g_setupIoCalibration;

extern int32_t g_noController;  // the file's "No_controller"
extern int32_t g_acqVersionId;  // written and read in hexadecimal

// Every offset 0, every gain 1, ApprDevMaxV 210.
void InitIoCalibrationDefaults();

// "Hardware/<name>.def" below the program folder.
std::string DefinitionPath(const char* name);
// The file a definition name stands for, as the reader reaches it: DefinitionPath of the name less
// an extension of up to three characters (the reader cuts it), so that "x.01" stands for "x.def".
std::string DefinitionFileFor(const char* name);
// 1 when the file cannot be written (the failure said), else 0.
int SaveControllerDefinition(const BufferRecord& record, const ScanSettings& settings, const char* name);
// Reads into record 0, the settings and the globals and spreads record 0's calibration over the
// live buffers. An extension of up to three characters is removed from `name` in place. 0 on
// success, 1 when the file cannot be opened, 2 when its lines end before "last_entry".
int LoadControllerDefinition(BufferRecord** table, ScanSettings& settings, char* name);

}  // namespace quorra
