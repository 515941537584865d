#include "platform/program_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <cstring>

namespace quorra {

namespace {

QSettings UserProfile()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Veltrane Corp"),
                     QStringLiteral("quorra"));
}

// The machine-wide key and its per-user fall-back for machines where the system folder is closed.
QSettings MachineKey(QSettings::Scope scope)
{
    return QSettings(QSettings::IniFormat, scope, QStringLiteral("Veltrane"), QStringLiteral("Tarvix5"));
}

bool ReadMachineValue(QSettings::Scope scope, QString& value, bool& keyFound)
{
    QSettings key = MachineKey(scope);
    if (!QFileInfo::exists(key.fileName()))
        return false;
    keyFound = true;
    const QVariant v = key.value(QString::fromLatin1(kInitialDirKey));
    if (!v.isValid())
        return false;
    value = v.toString();
    return true;
}

// Writes the value and reads the file back: QSettings reports no error for a folder that exists
// but is closed to us, so only the file's own content tells whether the write landed.
int WriteMachineValue(QSettings::Scope scope, const QString& value)
{
    QSettings key = MachineKey(scope);
    const QFileInfo file(key.fileName());
    QDir().mkpath(file.absolutePath());
    key.setValue(QString::fromLatin1(kInitialDirKey), value);
    key.sync();
    if (key.status() == QSettings::AccessError)
        return -1;
    QSettings check = MachineKey(scope);
    if (check.value(QString::fromLatin1(kInitialDirKey)).toString() != value)
        return -2;
    return 0;
}

}  // namespace

QString GetProfileString(const QString& section, const QString& key, const QString& fallback)
{
    QSettings profile = UserProfile();
    return profile.value(section + QLatin1Char('/') + key, fallback).toString();
}

void WriteProfileString(const QString& section, const QString& key, const QString& value)
{
    QSettings profile = UserProfile();
    profile.setValue(section + QLatin1Char('/') + key, value);
    profile.sync();
}

int ReadInitialDirFromRegistry(char* out)
{
    QString value;
    bool keyFound = false;
    if (!ReadMachineValue(QSettings::SystemScope, value, keyFound)
        && !ReadMachineValue(QSettings::UserScope, value, keyFound))
        return keyFound ? -2 : -1;
    const QByteArray bytes = value.toLocal8Bit();
    const size_t n = std::min<size_t>(static_cast<size_t>(bytes.size()), 255);
    std::memcpy(out, bytes.constData(), n);
    out[n] = '\0';
    return 0;
}

int WriteInitialDirToRegistryFile(const char* text)
{
    const QString value = QString::fromLocal8Bit(text);
    int rc = WriteMachineValue(QSettings::SystemScope, value);
    if (rc != 0)
        rc = WriteMachineValue(QSettings::UserScope, value);
    return rc;
}

QString WithTrailingSeparator(const QString& folder)
{
    QString f = folder;
    while (f.size() > 1 && f.endsWith(QLatin1Char('/')))
        f.chop(1);
    if (!f.endsWith(QLatin1Char('/')))
        f += QLatin1Char('/');
    return f;
}

bool IsProgramFolder(const QString& folder)
{
    if (folder.isEmpty())
        return false;
    const QDir dir(folder);
    if (!dir.exists())
        return false;
    const QStringList names = dir.entryList(QDir::Files);
    for (const QString& name : names)
        if (name.compare(QString::fromLatin1(kStartupFileName), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString DefaultProgramFolder(const QString& executableFolder)
{
    return QDir(executableFolder).absoluteFilePath(QStringLiteral("program"));
}

QString LocateProgramFolder(const QString& workingFolder, const QString& executableFolder)
{
    if (IsProgramFolder(workingFolder))
        return WithTrailingSeparator(workingFolder);
    const QString profile = GetProfileString(QString::fromLatin1(kProfileSection),
                                             QString::fromLatin1(kInitialDirKey));
    if (IsProgramFolder(profile))
        return WithTrailingSeparator(profile);
    char machine[256];
    if (ReadInitialDirFromRegistry(machine) == 0 && IsProgramFolder(QString::fromLocal8Bit(machine)))
        return WithTrailingSeparator(QString::fromLocal8Bit(machine));
    const QString built = DefaultProgramFolder(executableFolder);
    if (IsProgramFolder(built))
        return WithTrailingSeparator(built);
    return WithTrailingSeparator(workingFolder);
}

}  // namespace quorra
