#pragma once
// The commands on preference sets that take the live state: a new set made from it, the current
// set saved (with the tool-bar layouts), and the live spectroscopy pages' files of a set.
#include <cstdint>

namespace quorra {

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
