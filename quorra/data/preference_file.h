#pragma once
// "Preferences.env", the file of a preference set: the options of each microscope mode, the
// settings of every buffer of each mode's bank, the stored approach sets, the AC-mode values, the
// names of the files in use, the data folder, the stored spectroscopy points and the positions of
// the tool windows.
#include <cstdint>
#include <memory>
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

// Everything LoadEnvironmentFile may change in the live state (the live settings and the mode
// options, all 120 records, the file names, the data folder, the colour table, the stored points
// and approach sets, the header values, the profile names, the AC-mode values, the window slots
// and the scanner block), so that a load that fails part-way can be undone: otherwise the values
// it read would be saved later under the name of a set they do not belong to.
class PreferenceSnapshot {
 public:
  static PreferenceSnapshot Take();
  // Puts the copy back; the sample memory and the counts the acquisition advances stay as they
  // are. Palette, tool windows and calibration pages are refreshed where the load changed them.
  void Restore() const;

 private:
  struct State;
  std::shared_ptr<const State> m_state;
};

}  // namespace quorra
