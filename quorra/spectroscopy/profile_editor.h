#pragma once
// The profile editor's own copy of a profile: the name it was opened under (and is saved under),
// the opening page's profile extension, and the reading and writing of that profile in "Plots/".
// The copy outlives each run of the editor's dialog and is overwritten by the next load.
#include <string>

#include "spectroscopy/spectroscopy_page.h"

namespace quorra {

struct EditProfileState {
  SpectroscopyProfile copy;
  char name[255] = {};
  char extension[5] = ".pro";
  char settingsExtension[5] = ".ivs";  // the page's settings file, written when the editor closes
};
extern EditProfileState g_editProfile;

// The files a profile saved as `name` writes, each spelt as the write lands on it: the profile,
// "Plots/" + the name + extension, and the page's settings file that closing the editor writes,
// the preference set's folder + the name + settingsExtension. The page goes by the name with an
// extension of up to three characters cut off (StripExtension), so both files are written under
// that cut name: the profile the page then loads is the one written.
std::string EditedProfileFile(const char* name);
std::string EditedSettingsFile(const char* name);

// Reads "Plots/" + name + extension into the copy. A missing file is reported in a message box
// ("Spectroscopy: unable to load >%s<"), gives controls 0 to 5 default ranges and returns -1.
int LoadEditedProfile();
// Writes the copy to EditedProfileFile(name) through the checked write; -1 when the file cannot
// be written, `failure` (when given) then naming the file and the system's reason.
int SaveEditedProfile(std::string* failure = nullptr);

}  // namespace quorra
