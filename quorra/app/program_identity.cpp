#include "app/program_identity.h"

#include <string>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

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

int WriteInitialDirToRegistry(const char* text)
{
  const int rc = WriteInitialDirToRegistryFile(text);
  if (rc == -1)
    ShowFrameworkMessage(
        "Unable to create Registry Key:\nSoftware\\Veltrane\\Tarvix\\5 in HKEY_LOCAL_MACHINE\n"
        "You must have administrators priviledge to do this.");
  else if (rc == -2)
    ShowFrameworkMessage(
        "Unable to write the value InitialDir of the Registry Key:\n"
        "Software\\Veltrane\\Tarvix\\5 in HKEY_LOCAL_MACHINE");
  return rc;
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
  QFile::remove(folder + QLatin1String(kReadMe));
  QFile::rename(first, folder + QLatin1String(kReadMe));
}

int CheckScriptHost()
{
  const QString besideProgram = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
  return CheckScriptHostIn(besideProgram.isEmpty() ? QStringList() : QStringList{besideProgram});
}

int CheckScriptHostIn(const QStringList& where)
{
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
