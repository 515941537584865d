#include "platform/program_folder.h"

#include <cstring>
#include <initializer_list>
#include <memory>

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace quorra {

namespace {

// Only the user's own files: a value in the system's configuration folder would be shared by
// every copy and every user on the machine, so it is neither read nor written.
std::unique_ptr<QSettings> UserFile(const QString& organization, const QString& application)
{
  auto file = std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, organization, application);
  file->setFallbacksEnabled(false);
  return file;
}

std::unique_ptr<QSettings> UserProfile()
{
  return UserFile(QStringLiteral("Veltrane Corp"), QStringLiteral("quorra"));
}

std::unique_ptr<QSettings> InitialDirKey()
{
  return UserFile(QStringLiteral("Veltrane"), QStringLiteral("Tarvix5"));
}

}  // namespace

QString GetProfileString(const QString& section, const QString& key, const QString& fallback)
{
  return UserProfile()->value(section + QLatin1Char('/') + key, fallback).toString();
}

void WriteProfileString(const QString& section, const QString& key, const QString& value)
{
  const auto profile = UserProfile();
  profile->setValue(section + QLatin1Char('/') + key, value);
  profile->sync();
}

int ReadInitialDirFromRegistry(char* out)
{
  const auto key = InitialDirKey();
  if (!QFileInfo::exists(key->fileName())) return -1;
  const QVariant value = key->value(QString::fromLatin1(kInitialDirKey));
  if (!value.isValid()) return -2;
  const QByteArray bytes = value.toString().toLocal8Bit();
  const size_t n = std::min<size_t>(static_cast<size_t>(bytes.size()), 255);
  std::memcpy(out, bytes.constData(), n);
  out[n] = '\0';
  return 0;
}

// Writes the value and reads the file back: QSettings reports no error for a folder that exists
// but is closed to us, so only the file's own content tells whether the write landed.
int WriteInitialDirToRegistryFile(const char* text)
{
  const QString value = QString::fromLocal8Bit(text);
  const auto key = InitialDirKey();
  QDir().mkpath(QFileInfo(key->fileName()).absolutePath());
  key->setValue(QString::fromLatin1(kInitialDirKey), value);
  key->sync();
  if (key->status() == QSettings::AccessError) return -1;
  if (InitialDirKey()->value(QString::fromLatin1(kInitialDirKey)).toString() != value) return -2;
  return 0;
}

QString WithTrailingSeparator(const QString& folder)
{
  QString f = folder;
  while (f.size() > 1 && f.endsWith(QLatin1Char('/'))) f.chop(1);
  if (!f.endsWith(QLatin1Char('/'))) f += QLatin1Char('/');
  return f;
}

bool IsProgramFolder(const QString& folder)
{
  if (folder.isEmpty()) return false;
  const QDir dir(folder);
  if (!dir.exists()) return false;
  const QStringList names = dir.entryList(QDir::Files);
  for (const QString& name : names)
    if (name.compare(QString::fromLatin1(kStartupFileName), Qt::CaseInsensitive) == 0) return true;
  return false;
}

QString DefaultProgramFolder(const QString& executableFolder)
{
  return QDir(executableFolder).absoluteFilePath(QStringLiteral("program"));
}

namespace {

QString RememberedProfileFolder()
{
  return GetProfileString(QString::fromLatin1(kProfileSection), QString::fromLatin1(kInitialDirKey));
}

QString RecordedFolder()
{
  char recorded[256];
  return ReadInitialDirFromRegistry(recorded) == 0 ? QString::fromLocal8Bit(recorded) : QString();
}

// The first candidate that holds a start-up file, with its trailing '/'; empty when none does.
QString FirstProgramFolder(std::initializer_list<QString> candidates)
{
  for (const QString& folder : candidates)
    if (IsProgramFolder(folder)) return WithTrailingSeparator(folder);
  return {};
}

}  // namespace

QString LocateProgramFolder(const QString& workingFolder, const QString& executableFolder)
{
  const QString found = FirstProgramFolder(
      {workingFolder, DefaultProgramFolder(executableFolder), RememberedProfileFolder(), RecordedFolder()});
  return found.isEmpty() ? WithTrailingSeparator(workingFolder) : found;
}

QString LocateDataFileProgramFolder(const QString& executableFolder)
{
  return FirstProgramFolder({RememberedProfileFolder(), RecordedFolder(), DefaultProgramFolder(executableFolder)});
}

}  // namespace quorra
