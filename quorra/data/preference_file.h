#pragma once
// "Preferences.env", the file of a preference set: the options of each microscope mode, the
// settings of every buffer of each mode's bank, the stored approach sets, the AC-mode values, the
// names of the files in use, the data folder, the stored spectroscopy points and the positions of
// the tool windows.
#include <cstdint>
#include <string>

namespace quorra {

struct BufferRecord;
struct ScanSettings;

extern int32_t g_showTipIcon;

// Program folder + "Preferences/" + set name + "/Preferences.env".
std::string PreferenceFilePath(const char* setName);

// 1 when the file cannot be created, else 0. `extension` is not used. With rememberNames the
// current scanner and profile names first go into the slots of the current mode.
int SaveEnvironmentFile(BufferRecord** table, ScanSettings& settings, const char* setName, const char* extension,
                        int rememberNames);
class SettingsText;
void WriteEnvOptionSection(SettingsText& text, int modeIndex);
void WriteEnvBufferSection(SettingsText& text, int index, int bankOffset, BufferRecord** table);

// 0 on success (also after "File version obsolete"), 1 when the file cannot be opened, a line
// cannot be read or a section is unknown, -1 when the choice of a missing scanner is cancelled.
// `currentBuffer` receives g_currentBuffer and then "Selected_buff"; the caller makes it current.
int LoadEnvironmentFile(BufferRecord** table, ScanSettings& settings, const char* setName, int32_t& currentBuffer,
                        int flag, const char* extension, int takeMode);

}  // namespace quorra
