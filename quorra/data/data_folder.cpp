/*
 * Repairs the shared drive part in place, joins it unchanged to the directory, and finds a
 * per-user fallback folder.
 */
#include "data/data_folder.h"

#include <cctype>

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "platform/message_boxes.h"

namespace quorra {

DataFolder g_dataFolder = {};

void FixDriveLetter()
{
  char* drive = g_dataFolder.drive;
  if (drive[0] == '\\' && drive[1] == ':') {
    drive[1] = '\\';
  } else if (std::isalpha(static_cast<unsigned char>(drive[0])) && drive[1] != ':') {
    // For "C" this overwrites the terminator; the write to drive[2] below ends the text again.
    drive[1] = ':';
    ShowWarning(nullptr, "Inconsistency in drive letter detected and fixed");
  }
  // Cuts "D:\" to "D:", so the directory must bring the leading separator.
  drive[2] = '\0';
}

std::string DataFolderPath()
{
  return std::string(g_dataFolder.drive) + g_dataFolder.directory;
}

std::string UserDataFolder()
{
  QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) folder = QDir::homePath();
  return QDir(folder).absolutePath().toLocal8Bit().toStdString() + "/";
}

}  // namespace quorra
