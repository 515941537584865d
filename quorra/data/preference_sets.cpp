#include "data/preference_sets.h"

#include <cstring>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include "data/buffer_banks.h"
#include "data/preference_file.h"
#include "data/scan_settings.h"
#include "data/settings_io.h"
#include "data/settings_names.h"
#include "data/window_layout.h"
#include "platform/file_stream.h"
#include "platform/message_boxes.h"

namespace quorra {

int32_t g_layoutEditorChanged = 0;
int32_t g_resetToolbars = 0;

namespace {

QString Local(const std::string& text)
{
  return QString::fromLocal8Bit(text.c_str());
}

std::string PreferencesFolder()
{
  return ResolvePathCase(std::string(g_programFolder) + "Preferences") + "/";
}

// Through the checked write: a copy that fails leaves the file that was at `destination`, and
// `failure` names the file and the system's reason.
bool CopyReplacing(const QString& source, const QString& destination, std::string& failure)
{
  const std::string to = destination.toLocal8Bit().toStdString();
  std::string reason;
  if (CopyRegularFile(source.toLocal8Bit().toStdString(), to, kMostSettingsFileBytes, &reason)) return true;
  failure = WriteFailureText(to, reason);
  return false;
}

}  // namespace

// Set names are compared without regard to case, as the folders were on the system the sets
// come from: a folder that differs only in case counts as existing.
FolderResult MakeSetFolder(const std::string& name)
{
  const std::string path = PreferencesFolder() + name;
  if (QFileInfo::exists(Local(ResolvePathCase(path)))) return FolderResult::Exists;
  return QDir().mkdir(Local(path)) ? FolderResult::Created : FolderResult::Failed;
}

void WarnFolderFailure(FolderResult result)
{
  ShowWarning(nullptr, result == FolderResult::Exists ? "Unable to create. Name already exists."
                                                      : "Unable to create. Wrong Path.");
}

std::string PreferenceSetFolder(const char* setName)
{
  return ResolvePathCase(PreferencesFolder() + setName) + "/";
}

void CopyFolderFiles(const char* sourceFolder, const char* destinationFolder, const char* suffix)
{
  const QDir source(Local(ResolvePathCase(sourceFolder)));
  const QString destination = Local(ResolvePathCase(destinationFolder));
  const QStringList names = source.entryList({QStringLiteral("*") + QString::fromLocal8Bit(suffix)},
                                             QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
  for (const QString& name : names) {
    std::string failure;
    if (!CopyReplacing(source.filePath(name), QDir(destination).filePath(name), failure))
      ShowWarning(nullptr, failure.c_str());
  }
}

void ConvertOldPreferenceFiles()
{
  const QDir preferences(Local(PreferencesFolder()));
  const QStringList oldFiles =
      preferences.entryList({QStringLiteral("*.env")}, QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
  if (oldFiles.isEmpty()) return;
  ShowWarning(nullptr, "Old style preference file(s) found.\nThey will now be converted to preference folder.");
  const std::string plots = ResolvePathCase(std::string(g_programFolder) + "Plots") + "/";
  for (const QString& file : oldFiles) {
    const std::string setName = file.left(file.size() - 4).toLocal8Bit().toStdString();
    const FolderResult made = MakeSetFolder(setName);
    if (made != FolderResult::Created) {
      WarnFolderFailure(made);
      continue;
    }
    const std::string folder = PreferenceSetFolder(setName.c_str());
    const QString oldPath = preferences.filePath(file);
    const QString copy = Local(folder + "Preferences.env");
    std::string failure;
    if (!CopyReplacing(oldPath, copy, failure)) {
      // The old file is the only copy of the set: it stays, and the empty folder goes, so that
      // the next start converts it again instead of finding the name taken.
      QDir().rmdir(Local(folder));
      ShowWarning(nullptr, ("Unable to create. Wrong Path.\n" + failure).c_str());
      continue;
    }
    for (const char* suffix : {".ivs", ".ech", ".xt1", ".xts"}) CopyFolderFiles(plots.c_str(), folder.c_str(), suffix);
    QFile::setPermissions(oldPath, QFile::permissions(oldPath) | QFile::WriteOwner);
    QFile::remove(oldPath);
  }
  ShowWarning(nullptr, "Preference files converted to preference folder");
}

}  // namespace quorra
