#pragma once
// Preference sets: a named folder below "Preferences/" holding one operator's working state (the
// preference file "Preferences.env", the window layouts "COMP.STA", the tool-bar layouts and the
// settings files of the two live spectroscopy pages). Older versions kept a set as one file
// "<name>.env" in "Preferences/", with its spectroscopy files in "Plots/".
#include <cstdint>
#include <string>

namespace quorra {

// Set by the layout editor when window compositions were edited; cleared once the preference
// file has been saved.
extern int32_t g_layoutEditorChanged;
// The setup sheet's "Reset Toolbars": while set, the tool-bar layouts are not written again, so
// the built-in layouts are used at the next start.
extern int32_t g_resetToolbars;

// Program folder + "Preferences/" + set name + "/".
std::string PreferenceSetFolder(const char* setName);

// Turns every "Preferences/<name>.env" into the folder "Preferences/<name>/" with the
// spectroscopy files of "Plots/", with a warning before and after. Nothing when there is none.
void ConvertOldPreferenceFiles();

// Copies every file of sourceFolder whose name ends in suffix (any letter case) into
// destinationFolder under the same name, replacing; both folders end with their separator.
// A file that cannot be copied is skipped.
void CopyFolderFiles(const char* sourceFolder, const char* destinationFolder, const char* suffix);

// Asks for a name and makes a new set of it from the live state, which becomes current.
// 0 when created, -1 otherwise (each refusal with its warning).
int CreatePreferenceSet();

// Writes the tool-bar layouts and the preference file of the current set; when the file cannot
// be written, offers to save under a new set name until that succeeds or the operator declines.
void SavePreferenceFile(int rememberNames);

// The four spectroscopy settings files of the current set, named after the live pages' current
// profile names (".ivs" and ".xt1", ".ech" and ".xts"). Returns 0.
int SaveSpectroscopySettings();
// Reads those files of the named set into the live pages. Returns 0; missing files are not
// reported.
int LoadSpectroscopySettings(const char* setName);

}  // namespace quorra
