// Firmware files in the firmware folder. The folder may come from a system whose file names do not
// care about case, so a file whose exact name is missing is looked for without regard to case.
#pragma once

#include <cstdint>
#include <string>

// The folder (ending with a separator, or empty) followed by the name, with the name replaced by
// the spelling of a file in the folder that differs only in case when no file has the exact name.
// -7 when folder and name together exceed the 254 characters the firmware readers allow.
int32_t FirmwareFilePath(const char* folder, const char* name, std::string& path);
