#include "spectroscopy/profile_editor.h"

#include <string>

#include "data/settings_names.h"
#include "platform/cformat.h"
#include "platform/file_stream.h"
#include "platform/message_boxes.h"
#include "spectroscopy/spectroscopy_profile.h"

namespace quorra {

EditProfileState g_editProfile;

namespace {

std::string EditedProfilePath()
{
  return std::string(g_programFolder) + "Plots/" + g_editProfile.name + g_editProfile.extension;
}

}  // namespace

int LoadEditedProfile()
{
  const std::string path = EditedProfilePath();
  SpectroscopyProfile& p = g_editProfile.copy;
  if (ReadProfileFile(path, p, ProfileReader::Editor) < 0) {
    ShowWarning(nullptr, FormatC("Spectroscopy: unable to load >%s<", path.c_str()).c_str());
    SetMissingProfileDefaults(p);
    return -1;
  }
  return 0;
}

int SaveEditedProfile(std::string* failure)
{
  const std::string path = EditedProfilePath();
  std::string reason;
  if (SaveProfile(g_editProfile.copy, path, &reason) == 0) return 0;
  if (failure) *failure = WriteFailureText(path, reason);
  return -1;
}

}  // namespace quorra
