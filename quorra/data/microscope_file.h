#pragma once
// The microscope definition file ("Hardware/<name>.mic"): the head's electronics generation, its
// approach device with the stored parameter sets of the motor-driven devices, the deflection gain
// and an optional approach script; and the moves between the live approach set and a device's
// stored set.
#include <cstdint>
#include <string>

#include "data/buffer_record.h"

namespace quorra {

extern float g_deflectionGain;         // default 4.3
extern int32_t g_corvan2Electronics;   // 1 for microscope type 1, else 0
extern float g_approachScriptArgs[6];  // "Appr_arg1" to "Appr_arg6"

// The setup sheet's copy of the live approach set.
extern ApproachParameters g_setupApproach;

// "Hardware/<name>.mic" below the program folder.
std::string MicroscopePath(const char* name);
// 1 when the file cannot be written (the failure said), else 0 (and the approach-changed flag is cleared).
int SaveMicroscopeFile(const BufferRecord& record, const char* name);
// 0 on success, 1 when the file cannot be opened, 2 when its lines end before "last_entry".
int LoadMicroscopeFile(BufferRecord** table, const char* name);

// The setup copy's moving elements into the stored set of the live device.
void StoreApproachParameters();
// The stored set of the live device into the live set (element 6 cleared).
void LoadApproachParameters();

}  // namespace quorra
