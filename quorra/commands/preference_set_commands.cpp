/*
 * Creates, saves and reloads sets of preferences, each kept in a folder of its own. A new set gets
 * its environment file first, then the profile files of the set current until then and the window
 * layout; only after that does its name become current. Saving writes to the current set and falls
 * back on creating a new one when the write fails. The spectroscopy part pairs the set's folder
 * with the profile names the live pages hold at that moment, so both loading and saving depend on
 * which pages exist.
 */
#include "commands/preference_set_commands.h"

#include <cstring>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include "app/services.h"
#include "data/buffer_banks.h"
#include "data/preference_file.h"
#include "data/preference_sets.h"
#include "data/scan_settings.h"
#include "data/settings_io.h"
#include "data/settings_names.h"
#include "data/window_layout.h"
#include "platform/app_windows.h"
#include "platform/file_name_check.h"
#include "platform/file_stream.h"
#include "platform/input_request_dlg.h"
#include "platform/message_boxes.h"
#include "platform/message_service.h"
#include "spectroscopy/services.h"
#include "spectroscopy/spectroscopy_page.h"

namespace quorra {

namespace {

// The page's current profile name, or nothing when the page does not exist.
const char* ProfileName(int slot)
{
  const SpectroscopyPage* page = g_spectroscopyPages[slot];
  return page ? page->profileName : nullptr;
}

struct PageFiles {
  const char* page;
  const char* recorder;
};
// Indexed by the same slot as g_spectroscopyPages. A profile named "fast" in slot 1 gives
// "fast.ech" and "fast.xts"; the names are appended to the folder without a separator, so the
// folder string must end in one.
constexpr PageFiles kPageFiles[2] = {{".ivs", ".xt1"}, {".ech", ".xts"}};

}  // namespace

int CreatePreferenceSet()
{
  CInputRequestDlg& dlg = g_inputRequestDlg;
  CopyField(dlg.m_title, "Tarvix");
  CopyField(dlg.m_prompt, "Please enter a name for your new set of preferences.");
  // The dialog object is shared, so an answer left from an earlier request is emptied before it is
  // shown.
  dlg.m_answer[0] = '\0';
  if (dlg.DoModal() == kCancelAnswer) return -1;
  char name[CInputRequestDlg::kTextSize];
  CopyField(name, dlg.m_answer);
  if (!name[0]) {
    ShowWarning(nullptr, "Unable to save: Empty name.");
    return -1;
  }
  if (!IsValidFileName(name)) {
    ShowWarning(nullptr, "Unable to save: Invalid name (not Windows compatible).");
    return -1;
  }
  const FolderResult made = MakeSetFolder(name);
  if (made != FolderResult::Created) {
    WarnFolderFailure(made);
    return -1;
  }
  if (SaveEnvironmentFile(g_bufferTable, g_scanSettings, name, ".env", 1) != 0) return -1;
  // Both folders are worked out before the new name is made current; afterwards
  // g_settingsFileNames.preferenceSet would name the new set and the files would be copied onto
  // themselves.
  const std::string current = PreferenceSetFolder(g_settingsFileNames.preferenceSet);
  const std::string created = PreferenceSetFolder(name);
  CopyFolderFiles(current.c_str(), created.c_str(), ".ivs");
  CopyFolderFiles(current.c_str(), created.c_str(), ".ech");
  SaveLayoutFile(created);
  CopyField(g_settingsFileNames.preferenceSet, name);
  shell().SaveToolbarLayout(g_settingsFileNames.preferenceSet);
  return 0;
}

void SavePreferenceFile(int rememberNames)
{
  if (!g_resetToolbars) shell().SaveToolbarLayout(g_settingsFileNames.preferenceSet);
  int failed = 0;
  {
    // The question below says the failure: the write's own report is held back.
    HeldMessages said;
    failed =
        SaveEnvironmentFile(g_bufferTable, g_scanSettings, g_settingsFileNames.preferenceSet, ".env", rememberNames);
  }
  if (failed != 0) {
    // The held messages have ended with the block above, so CreatePreferenceSet can show its own
    // warnings here. A refused or cancelled name brings the question back.
    while (AskYesNo(MainFrameWindow(),
                    "Unable to save preference file.\nDo you want to try to save with another name ?") == kIdYes) {
      if (CreatePreferenceSet() == 0) break;
    }
  }
  g_layoutEditorChanged = 0;
}

int SaveSpectroscopySettings()
{
  const std::string folder = PreferenceSetFolder(g_settingsFileNames.preferenceSet);
  for (int slot = 0; slot < 2; ++slot) {
    const char* profile = ProfileName(slot);
    if (!profile) continue;
    spectroscopy().SaveDataFile(slot, folder + profile + kPageFiles[slot].page);
    spectroscopy().SaveRecorderFile(slot, folder + profile + kPageFiles[slot].recorder);
  }
  return 0;
}

int LoadSpectroscopySettings(const char* setName)
{
  // Only the folder comes from setName; the file names come from the live pages.
  const std::string folder = PreferenceSetFolder(setName);
  for (int slot = 0; slot < 2; ++slot) {
    const char* profile = ProfileName(slot);
    if (!profile) continue;
    spectroscopy().LoadDataFile(slot, ResolvePathCase(folder + profile + kPageFiles[slot].page));
    spectroscopy().LoadRecorderFile(slot, ResolvePathCase(folder + profile + kPageFiles[slot].recorder));
  }
  return 0;
}

}  // namespace quorra
