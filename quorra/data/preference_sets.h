#pragma once
// Preference sets: a named folder below "Preferences/" holding one operator's working state (the
// preference file "Preferences.env", the window layouts "COMP.STA", the tool-bar layouts and the
// settings files of the two live spectroscopy pages). Older versions kept a set as one file
// "<name>.env" in "Preferences/", with its spectroscopy files in "Plots/". The commands that make,
// save and load a set from the live state are commands/preference_set_commands.h.
#include <cstdint>
#include <string>

namespace quorra {

// Set by the layout editor when window compositions were edited; cleared once the preference
// file has been saved.
extern int32_t g_layoutEditorChanged;
// The setup sheet's "Reset Toolbars": while set, the tool-bar layouts are not written again, so
// the built-in layouts are used at the next start.
extern int32_t g_resetToolbars;

// Making the folder "Preferences/<name>/" of a new set. Set names are compared without regard to
// case: a folder that differs only in case counts as existing.
enum class FolderResult { Created, Exists, Failed };
FolderResult MakeSetFolder(const std::string& name);
// The warning for a folder that could not be made.
void WarnFolderFailure(FolderResult result);

// Program folder + "Preferences/" + set name + "/".
std::string PreferenceSetFolder(const char* setName);

// Turns every "Preferences/<name>.env" into the folder "Preferences/<name>/" with the
// spectroscopy files of "Plots/", with a warning before and after. Nothing when there is none.
void ConvertOldPreferenceFiles();

// Copies every file of sourceFolder whose name ends in suffix (any letter case) into
// destinationFolder under the same name, replacing; both folders end with their separator.
// A file that cannot be copied is skipped.
void CopyFolderFiles(const char* sourceFolder, const char* destinationFolder, const char* suffix);

}  // namespace quorra
