/*
 * Loads and saves the one profile under edit, kept in g_editProfile, which the functions here
 * share. Its name and extensions must be set first, since each call builds its path from them.
 * Loading uses the name as it stands, while the written files go by the cut name.
 */
#include "spectroscopy/profile_editor.h"

#include <string>

#include "data/preference_sets.h"
#include "data/settings_io.h"
#include "data/settings_names.h"
#include "platform/cformat.h"
#include "platform/file_stream.h"
#include "platform/message_boxes.h"
#include "platform/text_helpers.h"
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

namespace {

std::string CutName(const char* name)
{
  char cut[sizeof g_editProfile.name];
  // The cut is made on a local copy, so the caller's name is untouched. "abc.pro" becomes "abc",
  // and adding ".pro" again then gives "abc.pro", not "abc.pro.pro".
  CopyField(cut, name);
  StripExtension(cut);
  return cut;
}

}  // namespace

std::string EditedProfileFile(const char* name)
{
  return FileWrittenFor(std::string(g_programFolder) + "Plots/" + CutName(name) + g_editProfile.extension);
}

std::string EditedSettingsFile(const char* name)
{
  return FileWrittenFor(PreferenceSetFolder(g_settingsFileNames.preferenceSet) + CutName(name) +
                        g_editProfile.settingsExtension);
}

int SaveEditedProfile(std::string* failure)
{
  const std::string path = EditedProfileFile(g_editProfile.name);
  std::string reason;
  if (SaveProfile(g_editProfile.copy, path, &reason) == 0) return 0;
  // Without `failure` the caller learns only of the -1.
  if (failure) *failure = WriteFailureText(path, reason);
  return -1;
}

}  // namespace quorra
