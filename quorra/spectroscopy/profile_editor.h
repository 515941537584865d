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
};
extern EditProfileState g_editProfile;

// Reads "Plots/" + name + extension into the copy. A missing file is reported in a message box
// ("Spectroscopy: unable to load >%s<"), gives controls 0 to 5 default ranges and returns -1.
int LoadEditedProfile();
// Writes the copy to "Plots/" + name + extension through the checked write; -1 when the file
// cannot be written, `failure` (when given) then naming the file and the system's reason.
int SaveEditedProfile(std::string* failure = nullptr);

}  // namespace quorra
