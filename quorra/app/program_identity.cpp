/*
 * Records where the program lives and what it last opened, and looks up its first-run page, script
 * host and maker's links. Paths start from the shared g_programFolder, which must be set and end
 * in a separator, because folder names are appended to it directly. FirstReadMePath finds the
 * first-run page and RenameReadMe retires it, so the lookup has to come before the renaming.
 */
#include "app/program_identity.h"

#include <string>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "app/main_frame_logic.h"
#include "app/shell_state.h"
#include "data/settings_names.h"
#include "platform/app_windows.h"
#include "platform/framework_calls.h"
#include "platform/message_boxes.h"
#include "platform/message_service.h"
#include "platform/program_folder.h"

namespace quorra {

namespace {

QString ProgramFolder()
{
  return QString::fromLocal8Bit(g_programFolder);
}

}  // namespace

// Passes the file writer's code on unchanged, so callers can tell the two failures apart; the
// reason text is added only to the -1 message.
int WriteInitialDirToRegistry(const char* text)
{
  std::string failure;
  const int rc = WriteInitialDirToRegistryFile(text, &failure);
  if (rc == -1)
    ShowFrameworkMessage((std::string("Unable to create Registry Key:\nSoftware\\Veltrane\\Tarvix\\5 in "
                                      "HKEY_LOCAL_MACHINE\nYou must have administrators priviledge to do this.\n") +
                          failure)
                             .c_str());
  else if (rc == -2)
    ShowFrameworkMessage(
        "Unable to write the value InitialDir of the Registry Key:\n"
        "Software\\Veltrane\\Tarvix\\5 in HKEY_LOCAL_MACHINE");
  return rc;
}

void RememberProgramAtExit()
{
  const QString recentSection = QString::fromLatin1(kRecentFileSection);
  const auto recentKey = [](int i) { return QStringLiteral("File%1").arg(i + 1); };
  QStringList recent;
  for (int i = 0; i < kRecentFileCount; ++i) recent << GetProfileString(recentSection, recentKey(i));
  recent.removeAll(QString());
  // Adding from the last menu entry to the first leaves the first on top. With A, B stored and C,
  // A in the menu, A is moved up, then C goes in front: C, A, B.
  for (int i = kRecentFileCount - 1; i >= 0; --i) AddToRecentFileList(recent, g_recentFileMenu[i].left(255));
  std::vector<SettingsValue> values{
      {QString::fromLatin1(kProfileSection) + QLatin1Char('/') + QString::fromLatin1(kInitialDirKey), ProgramFolder()}};
  // Keys past the end of the list are written empty, so an older entry does not survive there.
  for (int i = 0; i < kRecentFileCount; ++i)
    values.push_back({recentSection + QLatin1Char('/') + recentKey(i), i < recent.size() ? recent[i] : QString()});
  std::string failure;
  if (!WriteProfileValues(values, &failure)) ShowWarning(MainFrameWindow(), failure.c_str());
  // Runs even when the profile could not be written.
  WriteInitialDirToRegistry(g_programFolder);
}

QString FirstReadMePath()
{
  const QString path = ProgramFolder() + QLatin1String(kReadMeFolder) + QLatin1String(kFirstReadMe);
  return QFileInfo::exists(path) ? path : QString();
}

void RenameReadMe()
{
  const QString folder = ProgramFolder() + QLatin1String(kReadMeFolder);
  const QString first = folder + QLatin1String(kFirstReadMe);
  if (!QFileInfo::exists(first)) return;
  // QFile::rename does not overwrite, so an old page has to go first.
  QFile::remove(folder + QLatin1String(kReadMe));
  QFile::rename(first, folder + QLatin1String(kReadMe));
}

int CheckScriptHost()
{
  // applicationDirPath needs an application object; without one only the search path is tried.
  const QString besideProgram = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
  return CheckScriptHostIn(besideProgram.isEmpty() ? QStringList() : QStringList{besideProgram});
}

int CheckScriptHostIn(const QStringList& where)
{
  // Given an empty list, findExecutable searches the system path itself, so the first lookup is
  // skipped then.
  if ((!where.isEmpty() && !QStandardPaths::findExecutable(QLatin1String(kScriptHostProgram), where).isEmpty()) ||
      !QStandardPaths::findExecutable(QLatin1String(kScriptHostProgram)).isEmpty())
    return 1;
  const std::string text = std::string(
                               "The program for running scripts is not installed.\n"
                               "Please download it for free from Microsoft '") +
                           "http://www.microsoft.com/scripting" +
                           "' and install it.\nThen restart the program.\nAt least Win98 required.";
  ShowStopMessage(MainFrameWindow(), text.c_str());
  return 0;
}

QString MakerWebPage()
{
  return GetProfileString(QString::fromLatin1(kProfileSection), QStringLiteral("MakerWebPage"),
                          QStringLiteral("http://www.veltrane.com/"));
}

QString MakerSupportMail()
{
  return GetProfileString(QString::fromLatin1(kProfileSection), QStringLiteral("SupportMail"),
                          QStringLiteral("mailto:support@veltrane.com"));
}

}  // namespace quorra
