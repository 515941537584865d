#include "platform/program_folder.h"

#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include "platform/file_stream.h"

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

namespace {

// Settings files are written as every other file of the program: the values are set in a copy of
// the file in a scratch folder, and the copy then takes the file's place whole through the checked
// write, so that a failure leaves the file as it was and is known with the system's reason.
// QSettings itself reports a failed write without one.
bool WriteSettingsValues(const QString& file, const std::vector<SettingsValue>& values, std::string* failure)
{
  const std::string path = file.toLocal8Bit().toStdString();
  std::string reason;
  const auto fail = [&] {
    if (failure) *failure = WriteFailureText(path, reason);
    return false;
  };
  const QTemporaryDir scratch;
  if (!scratch.isValid()) {
    reason = scratch.errorString().toLocal8Bit().toStdString();
    return fail();
  }
  const std::string copy = scratch.filePath(QStringLiteral("settings.ini")).toLocal8Bit().toStdString();
  // The values the file holds already are kept; a file that cannot be read is not written over.
  std::string bytes;
  if (QFileInfo(file).isFile()) {
    errno = 0;
    if (!ReadRegularFile(path, kMostSettingsFileBytes, bytes)) {
      reason = SystemReason(errno != 0 ? errno : EFBIG);
      return fail();
    }
    if (!WriteFileChecked(copy, bytes, false, &reason)) return fail();
  }
  {
    QSettings settings(QString::fromLocal8Bit(copy.c_str()), QSettings::IniFormat);
    for (const SettingsValue& v : values) settings.setValue(v.key, v.value);
    errno = 0;
    settings.sync();
    // QSettings gives no reason of its own: the system's last word is the nearest there is.
    const int error = errno;
    if (settings.status() != QSettings::NoError) {
      reason = error != 0 ? SystemReason(error) : std::string("the settings could not be written");
      return fail();
    }
  }
  if (!ReadRegularFile(copy, kMostSettingsFileBytes, bytes)) {
    reason = SystemReason(errno != 0 ? errno : EIO);
    return fail();
  }
  QDir().mkpath(QFileInfo(file).absolutePath());
  return WriteFileChecked(path, bytes, false, &reason) || fail();
}

}  // namespace

QString ProfileFileName()
{
  return UserProfile()->fileName();
}

bool WriteProfileValues(const std::vector<SettingsValue>& values, std::string* failure)
{
  return WriteSettingsValues(ProfileFileName(), values, failure);
}

bool WriteProfileString(const QString& section, const QString& key, const QString& value, std::string* failure)
{
  return WriteProfileValues({{section + QLatin1Char('/') + key, value}}, failure);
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

// Writes the value through the checked write and reads the file back: only the file's own content
// tells whether the value landed where it is looked for.
int WriteInitialDirToRegistryFile(const char* text, std::string* failure)
{
  const QString value = QString::fromLocal8Bit(text);
  if (!WriteSettingsValues(InitialDirKey()->fileName(), {{QString::fromLatin1(kInitialDirKey), value}}, failure))
    return -1;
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
