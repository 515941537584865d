/*
 * Fills a list with sub-folders or colour files of the program folder, preselects the one named in
 * the current settings, and hands the user's choice back. RunEnvironmentChooser drives it:
 * OnInitDialog fills the list by mode, the dialog service shows it unless that call returned
 * false, and Ok copies the selected entry into chosenName. For preference sets m_entries and
 * m_readOnly grow in step, so one index serves both; for colour files m_readOnly stays empty.
 */
#include "data/environment_chooser.h"

#include <strings.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "data/settings_io.h"
#include "data/settings_names.h"
#include "platform/file_stream.h"

namespace quorra {

namespace {

constexpr const char* kReadOnlyNote = "This file is read only";

// Entries in the order the system the sets come from lists a folder: by name, letter case ignored.
QFileInfoList ListProgramSubfolder(const char* subFolder, QDir::Filters filters)
{
  const QDir folder(QString::fromLocal8Bit(ResolvePathCase(std::string(g_programFolder) + subFolder).c_str()));
  return folder.entryInfoList(filters | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                              QDir::Name | QDir::IgnoreCase);
}

// Colour names are compared and shown in upper case; only ASCII letters change, whatever locale
// the toolkit set.
std::string AsciiUpper(std::string text)
{
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

}  // namespace

bool EnvironmentChooser::OnInitDialog()
{
  switch (m_mode) {
    case kChooseAtStartup:
      m_prompt = "Please select from the following list of Environments (Personal Preferences)";
      ListPreferenceSets();
      break;
    case kChooseMissingColors:
      m_checkBoxShown = false;
      m_prompt = "Unable to find specified color file. Please select from the following list:";
      ListColorFiles();
      break;
    case kChooseMissingPreferences:
      m_checkBoxShown = false;
      m_prompt = "Unable to find Preferences file. Please select from the following list:";
      ListPreferenceSets();
      break;
    default:
      // An unknown mode still opens the dialog, with the default prompt and an empty list.
      return true;
  }
  if (m_entries.empty()) return false;
  if (m_mode != kChooseMissingColors) NoteReadOnly(m_preselected);
  dontShowAgain = 0;
  return true;
}

void EnvironmentChooser::ListPreferenceSets()
{
  for (const QFileInfo& entry : ListProgramSubfolder("Preferences", QDir::Dirs)) {
    const QByteArray name = entry.fileName().toLocal8Bit();
    // The Hidden filter lets dot folders through, so they are dropped here, before either list
    // grows.
    if (name.startsWith('.')) continue;
    m_entries.push_back(name.toStdString());
    m_readOnly.push_back(!(entry.permissions() & QFile::WriteOwner));
    // The first match wins, letter case ignored. The entry has just been appended, so its index is
    // the size less one.
    if (m_preselected < 0 && strcasecmp(name.constData(), g_settingsFileNames.preferenceSet) == 0)
      m_preselected = static_cast<int>(m_entries.size()) - 1;
  }
  // Without a match the first entry is preselected; an empty list keeps -1, which NoteReadOnly
  // accepts.
  if (m_preselected < 0 && !m_entries.empty()) m_preselected = 0;
}

void EnvironmentChooser::ListColorFiles()
{
  for (const QFileInfo& entry : ListProgramSubfolder("Colors", QDir::AllEntries)) {
    const std::string upper = AsciiUpper(entry.fileName().toLocal8Bit().toStdString());
    if (upper.find(".COL") == std::string::npos) continue;
    // "sky.col" arrives here as "SKY.COL" and is listed as "SKY", while the comparison below still
    // uses the name with its extension.
    m_entries.push_back(upper.substr(0, upper.size() - 4));
    if (m_preselected < 0 && strcasecmp(upper.c_str(), g_settingsFileNames.colorTable) == 0)
      m_preselected = static_cast<int>(m_entries.size()) - 1;
  }
  if (m_preselected < 0 && !m_entries.empty()) m_preselected = 0;
}

void EnvironmentChooser::NoteReadOnly(int index)
{
  // The range test covers both -1 and the empty m_readOnly of the colour list; either gives an
  // empty note.
  const bool readOnly = index >= 0 && index < static_cast<int>(m_readOnly.size()) && m_readOnly[index];
  m_note = readOnly ? kReadOnlyNote : "";
}

void EnvironmentChooser::SelectionEnded(int index)
{
  if (m_mode == kChooseAtStartup) NoteReadOnly(index);
}

void EnvironmentChooser::Ok(int index)
{
  // An index outside the list, such as -1 for no selection, gives the empty name that callers read
  // as nothing chosen.
  if (index >= 0 && index < static_cast<int>(m_entries.size()))
    CopyField(chosenName, m_entries[index].c_str());
  else
    chosenName[0] = '\0';
}

EnvironmentChoice RunEnvironmentChooser(int mode)
{
  EnvironmentChooser chooser(mode);
  if (chooser.OnInitDialog()) CurrentDialogService().RunListChooser(chooser);
  return {chooser.chosenName, chooser.dontShowAgain};
}

}  // namespace quorra
